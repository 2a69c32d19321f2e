#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

namespace brindlo::ContentHasher {

/// SHA-256 over the representations in ascending order of type identifier, each identifier and
/// each representation preceded by its byte count (8 bytes, least significant first); 64 lowercase
/// hex digits. The byte stream is an external format: stored hashes are compared with new ones.
QString hash(const QMap<QString, QByteArray>& representations);

/// A file list hashes as its one "public.file-url" representation: the URLs, one per line.
QString hash(const QList<QUrl>& fileURLs);

} // namespace brindlo::ContentHasher
