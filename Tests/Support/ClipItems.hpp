#pragma once

// The items and payloads the tests build, made in one place so that every test fills the same
// fields the same way.

#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipPayload.hpp"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace brindlo::test {

/// What an item has besides its title, set by name: `makeItem("a", {.kind = ClipKind::image})`.
struct ItemFields {
    ClipKind kind = ClipKind::text;
    /// Pinned at its creation time.
    bool pinned = false;
    double created = 0;
    /// The creation time when not given.
    std::optional<double> lastUsed = std::nullopt;
    /// The title when not given.
    std::optional<QString> searchText = std::nullopt;
    QString contentHash = {};
    std::int64_t byteSize = 0;
};

/// An item with a fresh id.
ClipItem makeItem(const QString& title, const ItemFields& fields = {});

/// An item as the stores tell items apart, by content hash: the hash is also its title and, in
/// lower case, its search text; one byte long.
ClipItem hashedItem(const QString& hash, double created = 1, double lastUsed = 1);

/// A payload of the item kept in its record; plain text unless another type is given.
ClipPayload inlinePayload(const ClipItem& item, QByteArray bytes,
                          const QString& uti = QStringLiteral("public.utf8-plain-text"));
/// A payload of the item kept in a file under the store's blob folder; PNG unless told.
ClipPayload filePayload(const ClipItem& item, const QString& relativePath,
                        const QString& uti = QStringLiteral("public.png"));

} // namespace brindlo::test
