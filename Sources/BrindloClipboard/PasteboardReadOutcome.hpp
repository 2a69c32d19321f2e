#pragma once

#include "BrindloClipboard/PasteboardSnapshot.hpp"
#include "BrindloClipboard/PrivacyFilter.hpp"

#include <variant>
#include <vector>

namespace brindlo {

/// The result of one read: a snapshot that may be recorded, the decision that refused it, or word
/// that the change was handed over with an earlier read.
class PasteboardReadOutcome final {
public:
    static PasteboardReadOutcome snapshot(PasteboardSnapshot snapshot) {
        return PasteboardReadOutcome(std::move(snapshot));
    }
    static PasteboardReadOutcome rejected(PrivacyFilter::Decision decision) {
        return PasteboardReadOutcome(std::move(decision));
    }
    /// The change is the one the previous outcome was about: the reader had got to it first.
    static PasteboardReadOutcome handedOverBefore() { return PasteboardReadOutcome(HandedOver{}); }

    /// Rejected as not ready: an empty pasteboard, or a copy replaced before it was read whole;
    /// it is read again later.
    bool isNotReady() const {
        const PrivacyFilter::Decision* decision = rejection();
        return decision && decision->kind() == PrivacyFilter::Decision::Kind::denyEmptyPasteboard;
    }
    bool wasHandedOverBefore() const { return std::holds_alternative<HandedOver>(value); }

    /// The snapshot, or null when the change was rejected.
    const PasteboardSnapshot* snapshotValue() const {
        return std::get_if<PasteboardSnapshot>(&value);
    }
    PasteboardSnapshot* snapshotValue() { return std::get_if<PasteboardSnapshot>(&value); }
    /// The decision, or null when the change was read.
    const PrivacyFilter::Decision* rejection() const {
        return std::get_if<PrivacyFilter::Decision>(&value);
    }

    /// Copies made before this one that were read ahead and not handed over yet, oldest first.
    const std::vector<PasteboardSnapshot>& earlierCopies() const { return earlier; }
    void setEarlierCopies(std::vector<PasteboardSnapshot> copies) { earlier = std::move(copies); }

    friend bool operator==(const PasteboardReadOutcome&, const PasteboardReadOutcome&) = default;

private:
    struct HandedOver {
        friend bool operator==(const HandedOver&, const HandedOver&) = default;
    };
    using Value = std::variant<PasteboardSnapshot, PrivacyFilter::Decision, HandedOver>;
    explicit PasteboardReadOutcome(Value value) : value(std::move(value)) {}

    Value value;
    std::vector<PasteboardSnapshot> earlier;
};

} // namespace brindlo
