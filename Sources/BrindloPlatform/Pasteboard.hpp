#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace brindlo {

/// The general pasteboard as the capture and writing code sees it, in type identifiers
/// ("public.utf8-plain-text", …). Used on the main thread.
class Pasteboard {
public:
    Pasteboard() = default;
    virtual ~Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    /// Moves on every new owner and every new content.
    virtual std::int64_t changeCount() const = 0;
    /// The offered type identifiers, in the owner's order. Asks the owner for no data.
    virtual QStringList types() const = 0;
    /// The data of one type; nothing when it is not offered or cannot be delivered.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    /// The offered file URLs (file: scheme only); empty when there are none.
    virtual QList<QUrl> fileURLs() const = 0;

    virtual void clearContents() = 0;
    /// Declares the types of the next write, in order, with no owner.
    virtual void declareTypes(const QStringList& types) = 0;
    virtual bool setData(const QByteArray& data, const QString& type) = 0;
    virtual bool writeURLs(const QList<QUrl>& urls) = 0;
};

} // namespace brindlo
