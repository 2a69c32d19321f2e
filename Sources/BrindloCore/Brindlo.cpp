/*
 * Builds the data folder path from Qt's generic data location; nothing is created on disk.
 */
#include "BrindloCore/Brindlo.hpp"

#include <QDir>
#include <QStandardPaths>

namespace brindlo::Brindlo {

QString supportDirectory() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dataHome).filePath(QStringLiteral("Brindlo"));
}

} // namespace brindlo::Brindlo
