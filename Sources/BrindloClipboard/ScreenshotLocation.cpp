#include "BrindloClipboard/ScreenshotLocation.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brindlo::ScreenshotLocation {

QString current() {
    // QStandardPaths follows the XDG user directories (user-dirs.dirs).
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) {
        const QString screenshots = QDir(pictures).filePath(QStringLiteral("Screenshots"));
        if (QFileInfo(screenshots).isDir()) {
            return screenshots;
        }
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty()) {
        return desktop;
    }
    return QDir(QDir::homePath()).filePath(QStringLiteral("Desktop"));
}

} // namespace brindlo::ScreenshotLocation
