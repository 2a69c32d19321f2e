#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace brindlo {

/// What one read of the pasteboard found for one change.
struct PasteboardSnapshot {
    /// Read before anything else of the change.
    std::int64_t changeCount = 0;
    /// Every identifier on the pasteboard, in its own order, storable or not.
    QStringList types;
    /// The bytes of each storable type that had non-empty data; empty for a list of files.
    QMap<QString, QByteArray> representations;
    /// The file URLs, in pasteboard order; empty for every other change.
    QList<QUrl> fileURLs;
    /// The application in front at the moment of the read (not necessarily the writer).
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;

    /// The sum of the representations' byte counts; a list of files counts 0.
    std::int64_t byteSize() const;

    friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

} // namespace brindlo
