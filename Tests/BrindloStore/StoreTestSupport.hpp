/*
 * Helpers for the store tests that look at the store's files from outside: a path's permission
 * bits, the entries of its blobs folder, a second SQLite connection to its database, and writing a
 * test file that throws when the write fails.
 */
#pragma once

#include "Support/ClipItems.hpp"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

#include <optional>

namespace brindlo::storetest {

using test::filePayload;
using test::hashedItem;
using test::inlinePayload;

/// The permission bits of a path, or -1 when it does not exist.
inline int modeOf(const QString& path) {
    struct stat status {};
    // Masking with 07777 drops the file-type bits and keeps permissions plus setuid, setgid and
    // sticky, so a 0700 directory reads as 0700 (448), not 040700.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

inline QStringList blobFiles(const QString& directory) {
    // Hidden and system entries are listed too, so a leftover dot-file under blobs is counted;
    // sorting by name keeps comparisons stable.
    return QDir(directory + "/blobs")
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

/// A plain connection of the test's own, beside the store's.
inline SQLite::Database openDatabase(const QString& directory) {
    // The last argument is SQLiteCpp's busy timeout in milliseconds, so this connection waits up
    // to five seconds while the store holds a lock.
    return SQLite::Database((directory + "/brindlo.sqlite").toStdString(), SQLite::OPEN_READWRITE,
                            5000);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure as well as a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file " + path.toStdString());
    }
}

} // namespace brindlo::storetest
