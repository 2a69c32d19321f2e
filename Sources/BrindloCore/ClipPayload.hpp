#pragma once

#include "BrindloCore/PayloadStorage.hpp"

#include <QUuid>

namespace brindlo {

/// One stored representation of an item.
struct ClipPayload {
    /// From this many bytes on, the persistent store keeps a payload in a blob file.
    static constexpr qsizetype inlineByteLimit = 262144;

    QUuid id;
    QUuid itemID;
    QString uti;
    PayloadStorage storage;

    friend bool operator==(const ClipPayload&, const ClipPayload&) = default;
};

} // namespace brindlo
