/*
 * Keeps the view model in step with the store using a ticket counter. Every full read, targeted
 * re-read and direct put draws a ticket. filledTicket records the last full fill and updatedTicket
 * the newest applied change. Results older than the last fill are dropped, and a fill that may
 * predate an applied change is read again.
 */
#include "BrindloUI/PopupListFeed.hpp"

#include <algorithm>

namespace brindlo {

PopupListFeed::PopupListFeed(std::shared_ptr<ClipboardStoring> store, PopupViewModel* model)
    : store(std::move(store)), model(model) {}

QCoro::Task<> PopupListFeed::reload() {
    return reload(QPointer<PopupListFeed>(this), store);
}

QCoro::Task<> PopupListFeed::reload(QPointer<PopupListFeed> self,
                                    std::shared_ptr<ClipboardStoring> store) {
    // With the feed gone the ticket is 0, and the read's result is discarded below.
    const std::uint64_t ticket = self ? ++self->issuedTickets : 0;
    QList<ClipItem> items;
    std::optional<QString> failure;
    try {
        items = co_await store->items();
    } catch (...) {
        items.clear();
        failure = PopupNotice::currentErrorText();
    }
    if (failure && self && self->onNotice) {
        const PopupNotice::Handler handler = self->onNotice; // may replace itself
        handler({PopupNotice::Kind::readFailed,
                 QStringLiteral("Brindlo couldn't read its history: ") + *failure});
    }
    // Example: reload A takes ticket 3 and reload B ticket 4. B finishes first and sets
    // filledTicket to 4, so A's older items are dropped.
    if (!self || ticket < self->filledTicket) {
        co_return; // a reload that started later has filled the model already
    }
    // After a failed read this fills the model with an empty list.
    self->model->fill(items);
    self->filledTicket = ticket;
    // Example: a put at ticket 5 applied during a read at ticket 4 may be missing from this fill,
    // so the read is repeated with a new ticket.
    if (self->updatedTicket > ticket) {
        // A change was put in while this read ran, and the read may predate it.
        co_await reload(self, std::move(store));
    }
}

void PopupListFeed::put(const QList<ClipItem>& changed, const QList<QUuid>& removed,
                        std::optional<std::int64_t> trimLimit) {
    apply(++issuedTickets, changed, removed, trimLimit);
}

void PopupListFeed::apply(std::uint64_t ticket, const QList<ClipItem>& changed,
                          const QList<QUuid>& removed, std::optional<std::int64_t> trimLimit) {
    // Changes that started before the latest fill are dropped, since that fill came from a later
    // read.
    if (ticket < filledTicket) {
        return;
    }
    model->update(changed, removed, trimLimit);
    updatedTicket = std::max(updatedTicket, ticket);
}

QCoro::Task<> PopupListFeed::refresh(QPointer<PopupListFeed> self,
                                     std::shared_ptr<ClipboardStoring> store, QList<QUuid> ids) {
    const std::uint64_t ticket = self ? ++self->issuedTickets : 0;
    QList<ClipItem> found;
    bool read = true;
    try {
        found = co_await store->itemsWithIDs(ids);
    } catch (...) {
        read = false;
    }
    // A failed targeted read falls back to a full reload.
    if (!read) {
        co_await reload(self, std::move(store));
        co_return;
    }
    if (!self) {
        co_return;
    }
    QList<QUuid> removed;
    // Ids the store no longer returns are treated as removed.
    for (const QUuid& id : ids) {
        if (std::none_of(found.cbegin(), found.cend(),
                         [&](const ClipItem& item) { return item.id == id; })) {
            removed.append(id);
        }
    }
    self->apply(ticket, found, removed, std::nullopt);
}

} // namespace brindlo
