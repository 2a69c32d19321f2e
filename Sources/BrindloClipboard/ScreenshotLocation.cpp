#include "BrindloClipboard/ScreenshotLocation.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brindlo::ScreenshotLocation {

QString current() {
    // QStandardPaths follows the XDG user directories (user-dirs.dirs).
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) {
        pictures = QDir(QDir::homePath()).filePath(QStringLiteral("Pictures"));
    }
    // GNOME saves into "Screenshots"; Spectacle, Xfce and Flameshot into the Pictures folder.
    const QString screenshots = QDir(pictures).filePath(QStringLiteral("Screenshots"));
    if (QFileInfo(screenshots).isDir()) {
        return screenshots;
    }
    return pictures;
}

} // namespace brindlo::ScreenshotLocation
