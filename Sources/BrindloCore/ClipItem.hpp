#pragma once

#include "BrindloCore/ClipKind.hpp"
#include "BrindloCore/Timestamp.hpp"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace brindlo {

/// One history entry. Fields are stored as given; only the last-used and pin fields change later.
struct ClipItem {
    QUuid id;
    QString contentHash;
    ClipKind kind = ClipKind::text;
    Timestamp createdAt;
    Timestamp lastUsedAt;
    bool isPinned = false;
    std::optional<Timestamp> pinnedAt;
    QString title;
    QString searchText;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;
    std::int64_t byteSize = 0;

    friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

} // namespace brindlo

// Every field moves as its bytes do: lists of items shift by memmove, not item by item.
Q_DECLARE_TYPEINFO(brindlo::ClipItem, Q_RELOCATABLE_TYPE);
