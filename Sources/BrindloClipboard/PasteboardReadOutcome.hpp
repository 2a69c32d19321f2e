#pragma once

#include "BrindloClipboard/PasteboardSnapshot.hpp"
#include "BrindloClipboard/PrivacyFilter.hpp"

#include <variant>

namespace brindlo {

/// The result of one read: a snapshot that may be recorded, or the decision that refused it.
class PasteboardReadOutcome final {
public:
    static PasteboardReadOutcome snapshot(PasteboardSnapshot snapshot) {
        return PasteboardReadOutcome(std::move(snapshot));
    }
    static PasteboardReadOutcome rejected(PrivacyFilter::Decision decision) {
        return PasteboardReadOutcome(std::move(decision));
    }

    /// The snapshot, or null when the change was rejected.
    const PasteboardSnapshot* snapshotValue() const {
        return std::get_if<PasteboardSnapshot>(&value);
    }
    /// The decision, or null when the change was read.
    const PrivacyFilter::Decision* rejection() const {
        return std::get_if<PrivacyFilter::Decision>(&value);
    }

    friend bool operator==(const PasteboardReadOutcome&, const PasteboardReadOutcome&) = default;

private:
    explicit PasteboardReadOutcome(std::variant<PasteboardSnapshot, PrivacyFilter::Decision> value)
        : value(std::move(value)) {}

    std::variant<PasteboardSnapshot, PrivacyFilter::Decision> value;
};

} // namespace brindlo
