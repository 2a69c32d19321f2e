#pragma once

#include "BrindloPlatform/Pasteboard.hpp"

#include <QHash>
#include <QSet>

namespace brindlo {

/// A complete pasteboard in memory, for tests and headless runs. Besides the pasteboard
/// operations it lets a test play another application's copy, mark types whose data cannot be
/// delivered, and count what was asked of the owner.
class MemoryPasteboard final : public Pasteboard {
public:
    MemoryPasteboard() = default;

    std::int64_t changeCount() const override { return count; }
    bool reportsChanges() const override { return reporting; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    QList<QUrl> fileURLs() const override;
    bool ownerVanished() const override { return vanished; }
    bool hasOwner() const override { return owned; }
    bool isOtherProcessCopy(std::int64_t changeCount) const override {
        return changeCount == count && foreign;
    }

    void clearContents() override;
    bool declareTypes(const QStringList& types) override;
    bool setData(const QByteArray& data, const QString& type) override;
    bool writeURLs(const QList<QUrl>& urls) override;
    bool setSelectionText(const QString& text) override;
    bool setSelectionWithoutText() override;
    /// A write yielding refuses once another owner's copy came after that change.
    void yieldToCopiesAfter(std::optional<std::int64_t> changeCount) override {
        yieldingAfter = changeCount;
    }

    /// Another owner's copy: a new change with these types in order, the given data per type
    /// (types without an entry are offered without data) and the given file URLs.
    void setContents(const QStringList& types, const QHash<QString, QByteArray>& data = {},
                     const QList<QUrl>& fileURLs = {});
    /// The owner quits and nobody takes its place: a new change with nothing on offer.
    void simulateOwnerVanishing();
    /// Moves the change count alone, as an owner that claims the selection again does.
    void bumpChangeCount() { moveChangeCount(); }
    /// Reports every move of the change count, as X11 does; off by default, as a system that
    /// can only be polled.
    void setReportingChanges(bool reports = true) { reporting = reports; }
    /// Data of this type is offered but never delivered, as with an owner that does not answer.
    void setUndeliverable(const QString& type, bool undeliverable = true);
    /// Writes are refused, as when another client keeps the pasteboard.
    void setRefusingWrites(bool refusing = true) { refusingWrites = refusing; }

    /// The text the primary selection offers; none before any write and after one without text.
    const std::optional<QString>& selectionText() const { return selection; }
    /// Whether a write took the primary selection, with or without text.
    bool ownsSelection() const { return selectionOwned; }

    /// Requests made of the owner since the last reset.
    int typesRequestCount() const { return typesRequests; }
    int fileURLsRequestCount() const { return fileURLRequests; }
    int dataRequestCount() const;
    int dataRequestCount(const QString& type) const { return dataRequests.value(type); }
    void resetRequestCounts();

private:
    bool refuses() const {
        return refusingWrites || (yieldingAfter && lastForeignChange > *yieldingAfter);
    }
    void moveChangeCount() {
        ++count;
        owned = true;
        vanished = false;
        reportChange();
    }

    std::int64_t count = 0;
    bool reporting = false;
    QStringList declared;
    QHash<QString, QByteArray> contents;
    QList<QUrl> urls;
    QSet<QString> undeliverable;
    bool refusingWrites = false;
    std::optional<std::int64_t> yieldingAfter;
    /// The change of the last copy of another owner, and whether it is the current one.
    std::int64_t lastForeignChange = 0;
    bool foreign = false;
    std::optional<QString> selection;
    bool selectionOwned = false;
    bool owned = false;
    bool vanished = false;

    mutable int typesRequests = 0;
    mutable int fileURLRequests = 0;
    mutable QHash<QString, int> dataRequests;
};

} // namespace brindlo
