/*
 * Maps each menu-bar icon style to the symbol name its icon resource uses and to the label shown
 * to the user.
 */
#include "BrindloCore/MenuBarIconStyle.hpp"

namespace brindlo::MenuBarIconStyles {

QString symbolName(MenuBarIconStyle style) {
    switch (style) {
    case MenuBarIconStyle::clipboard:
        return QStringLiteral("doc.on.clipboard");
    case MenuBarIconStyle::paperclip:
        return QStringLiteral("paperclip");
    case MenuBarIconStyle::tray:
        return QStringLiteral("tray.full");
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer; the
    // result is then an empty string.
    return {};
}

QString displayName(MenuBarIconStyle style) {
    switch (style) {
    case MenuBarIconStyle::clipboard:
        return QStringLiteral("Clipboard");
    case MenuBarIconStyle::paperclip:
        return QStringLiteral("Paperclip");
    case MenuBarIconStyle::tray:
        return QStringLiteral("Tray");
    }
    return {};
}

} // namespace brindlo::MenuBarIconStyles
