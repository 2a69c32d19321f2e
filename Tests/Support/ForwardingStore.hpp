/*
 * Forwards every store call unchanged to one in-memory store held as a public member, so an
 * unmodified instance behaves exactly like that store; a subclass replaces single calls while the
 * rest keep sharing the same stored state.
 */
#pragma once

#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"

namespace brindlo::test {

/// The in-memory store behind the store interface: a test overrides just the calls it watches,
/// slows down or makes fail.
class ForwardingStore : public ClipboardStoring {
public:
    // Public so a test can seed or inspect stored items directly, bypassing any overridden calls;
    // every forwarded method reads and writes this one store.
    InMemoryClipboardStore inner;

    QCoro::Task<QList<ClipItem>> items() override { return inner.items(); }
    // The item and payloads arrive by value and are moved on, so forwarding adds no copy of their
    // data.
    QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) override {
        return inner.insert(std::move(item), std::move(payloads));
    }
    QCoro::Task<QList<ClipPayload>> payloads(QUuid id) override { return inner.payloads(id); }
    QCoro::Task<QByteArray> data(ClipPayload payload) override { return inner.data(payload); }
    QCoro::Task<std::optional<QUrl>> fileURL(ClipPayload payload) override {
        return inner.fileURL(payload);
    }
    QCoro::Task<void> setPinned(bool pinned, QUuid id) override {
        return inner.setPinned(pinned, id);
    }
    QCoro::Task<void> setPinnedAt(std::optional<Timestamp> date, QUuid id) override {
        return inner.setPinnedAt(date, id);
    }
    QCoro::Task<void> deleteItem(QUuid id) override { return inner.deleteItem(id); }
    QCoro::Task<void> clear(bool includingPinned) override { return inner.clear(includingPinned); }
    QCoro::Task<void> trim(std::int64_t limit) override { return inner.trim(limit); }
};

} // namespace brindlo::test
