#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipPayload.hpp"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

#include <optional>

namespace brindlo::storetest {

inline ClipItem makeItem(const QString& hash, double created = 1, double lastUsed = 1) {
    return {QUuid::createUuid(), hash, ClipKind::text, {created},    {lastUsed},   false,
            std::nullopt,        hash, hash.toLower(), std::nullopt, std::nullopt, 1};
}

inline ClipPayload inlinePayload(const ClipItem& item, QByteArray bytes,
                                 const QString& uti = "public.utf8-plain-text") {
    return {QUuid::createUuid(), item.id, uti, PayloadStorage::inlineBytes(std::move(bytes))};
}

inline ClipPayload filePayload(const ClipItem& item, const QString& relativePath,
                               const QString& uti = "public.png") {
    return {QUuid::createUuid(), item.id, uti, PayloadStorage::file(relativePath)};
}

/// The permission bits of a path, or -1 when it does not exist.
inline int modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

inline QStringList blobFiles(const QString& directory) {
    return QDir(directory + "/blobs")
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

/// A plain connection of the test's own, beside the store's.
inline SQLite::Database openDatabase(const QString& directory) {
    return SQLite::Database((directory + "/brindlo.sqlite").toStdString(), SQLite::OPEN_READWRITE,
                            5000);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file " + path.toStdString());
    }
}

} // namespace brindlo::storetest
