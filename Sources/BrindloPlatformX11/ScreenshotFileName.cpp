#include "BrindloPlatformX11/ScreenshotFileName.hpp"

#include <QRegularExpression>

#include <array>

namespace brindlo::ScreenshotFileName {

namespace {

// The whole name must match, so a temporary suffix (".tmp", ".part", "~") or a leading dot
// never does.
const QRegularExpression& table() {
    // GNOME's "Screenshot from %s" in its common translations.
    static const QString gnomePrefixes = QStringLiteral(
        "Screenshot from|Bildschirmfoto vom|Capture d[’']écran du|Captura de pantalla de|"
        "Captura de tela de|Captura de ecrã de|Schermata del|Schermafdruk van|Zrzut ekranu z|"
        "Snímek obrazovky z|Skärmbild från|Снимок экрана от|Знімок екрана з|スクリーンショット|"
        "截图|截圖");
    static const std::array rows{
        // GNOME: "Screenshot from 2026-12-14 09-12-03.png"; some GNOME-style tools put dots in
        // the time, a scale ("@2x") or a counter for a name already taken.
        QStringLiteral("(?:%1) \\d{4}-\\d\\d-\\d\\d \\d\\d[-.]\\d\\d[-.]\\d\\d(?:@\\dx)?"
                       "(?: \\(\\d+\\)|-\\d+)?")
            .arg(gnomePrefixes),
        // Spectacle: "Screenshot_20261214_091203.png".
        QStringLiteral("Screenshot_\\d{8}_\\d{6}(?:-\\d+)?"),
        // Xfce: "Screenshot_2026-12-14_09-12-03.png".
        QStringLiteral("Screenshot_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(?:-\\d+)?"),
        // Flameshot: "2026-12-14_09-12.png", seconds and a counter optional.
        QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d(?:-\\d\\d)?(?:_\\d+)?"),
        // scrot: "2026-12-14-091203_1920x1080_scrot.png", a counter for a name already taken.
        QStringLiteral("\\d{4}-\\d\\d-\\d\\d-\\d{6}_\\d+x\\d+_scrot(?:_\\d+)?"),
    };
    static const QRegularExpression expression = [] {
        QStringList alternatives;
        for (const QString& row : rows) {
            alternatives.append(QStringLiteral("(?:%1)").arg(row));
        }
        return QRegularExpression(
            QStringLiteral("\\A(?:%1)\\.(?i:png|jpe?g)\\z").arg(alternatives.join(u'|')));
    }();
    return expression;
}

} // namespace

bool matches(const QString& name) {
    return table().match(name).hasMatch();
}

} // namespace brindlo::ScreenshotFileName
