/*
 * Picks the tray glyph's colours. It uses the tray's foreground if valid; else, with a known panel
 * colour, the palette's text colour when it contrasts enough, or a fixed dark or light colour
 * opposite the panel; else the text colour outlined in its opposite.
 */
#include "BrindloUI/TrayGlyphColors.hpp"

#include <cmath>

namespace brindlo {

namespace {

// Relative luminance, 0 for black to 1 for white.
double luminance(const QColor& color) {
    const auto linear = [](double channel) {
        // sRGB channels are linearised before weighting.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ranges from 1 to 21. White against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QColor darkGlyph(0x20, 0x20, 0x20);
const QColor lightGlyph(0xf0, 0xf0, 0xf0);

QColor opposite(const QColor& color) {
    return luminance(color) > 0.18 ? darkGlyph : lightGlyph;
}

} // namespace

TrayGlyphColors TrayGlyphColors::choose(const std::optional<QColor>& trayForeground,
                                        const std::optional<QColor>& panelBackground,
                                        const QPalette& palette) {
    // An invalid colour counts the same as none.
    if (trayForeground && trayForeground->isValid()) {
        return {*trayForeground, std::nullopt};
    }
    const QColor text = palette.color(QPalette::WindowText);
    // Example: black text on a 0x80 grey panel gives (0.216 + 0.05) / 0.05 ≈ 5.3, so the text
    // colour is kept.
    if (panelBackground && panelBackground->isValid()) {
        // 3:1, what a graphic needs to be made out against its surroundings.
        return {contrast(text, *panelBackground) >= 3.0 ? text : opposite(*panelBackground),
                std::nullopt};
    }
    // Dark text gets the light outline and light text the dark one.
    return {text, opposite(text)};
}

} // namespace brindlo
