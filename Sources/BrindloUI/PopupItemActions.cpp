/*
 * Carries out the popup's single-item operations as coroutines that read and write the clipboard
 * store and then push the result into the list through PopupListFeed. Each public method hands a
 * static coroutine the shared Parts bundle and a QPointer to itself. The coroutine therefore keeps
 * the store, paster and writer alive while it waits, and can tell whether the actions object has
 * gone. Failures reach onNotice through tell rather than being thrown. After a store change the
 * list is patched with put, refreshed for the changed ids, or fully reloaded when a pin swap
 * fails.
 */
#include "BrindloUI/PopupItemActions.hpp"

#include <algorithm>

namespace brindlo {

namespace {

// Null when the actions object was destroyed while a coroutine waited; refresh and reload are then
// handed a null feed.
QPointer<PopupListFeed> feedOf(const QPointer<PopupItemActions>& actions) {
    return actions ? actions->listFeed() : QPointer<PopupListFeed>();
}

} // namespace

// Shared by the actions object and every running coroutine. setPasteBehavior writes into it, so an
// activation still waiting on the store sees a behaviour changed meanwhile.
struct PopupItemActions::Parts {
    std::shared_ptr<ClipboardStoring> store;
    Paster paster;
    PasteboardWriter writer;
    PasteBehavior pasteBehavior;
};

PopupItemActions::PopupItemActions(std::shared_ptr<ClipboardStoring> store, Paster paster,
                                   std::shared_ptr<Pasteboard> pasteboard,
                                   PasteBehavior pasteBehavior, PopupListFeed* feed,
                                   PopupViewModel* model)
    : parts(std::make_shared<Parts>(Parts{std::move(store), std::move(paster),
                                          PasteboardWriter(std::move(pasteboard)), pasteBehavior})),
      feed(feed), model(model) {}

void PopupItemActions::setPasteBehavior(PasteBehavior behavior) {
    parts->pasteBehavior = behavior;
}

void PopupItemActions::activate(const ClipItem& item, std::shared_ptr<RunningApplication> target) {
    // The coroutine takes parts, item and target by value, so it does not depend on the caller's
    // references once it has suspended.
    runActivation(parts, QPointer<PopupItemActions>(this), item, std::move(target));
}

QCoro::Task<> PopupItemActions::runActivation(std::shared_ptr<Parts> parts,
                                              QPointer<PopupItemActions> self, ClipItem item,
                                              std::shared_ptr<RunningApplication> target) {
    QList<ClipPayload> payloads;
    std::optional<QList<PasteboardWriter::Representation>> written;
    try {
        // The payloads themselves are kept, not only their bytes, because insert records the use
        // with them later.
        payloads = co_await parts->store->payloads(item.id);
        written = co_await representations(parts, payloads);
    } catch (...) {
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't read the item: ") + PopupNotice::currentErrorText());
        co_return;
    }
    // Empty when every payload failed to read or the item had no payloads.
    if (!written) {
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't read the item."));
        co_return;
    }
    if (!parts->writer.write(*written, item.kind)) {
        // Another client kept the clipboard: pasting now would paste its contents, not the item.
        tell(self, PopupNotice::Kind::pasteRefused,
             QStringLiteral("Brindlo couldn't put the item on the clipboard."));
        co_return;
    }
    // With any other behaviour the item only goes onto the clipboard: no paste is attempted and
    // the list is not patched below.
    const bool pastes = parts->pasteBehavior == PasteBehavior::pasteDirectly;
    // The keystroke goes first: recording the use can wait, the user is waiting for the paste.
    if (pastes) {
        const PasteAvailability result = co_await parts->paster.paste(target);
        if (result != PasteAvailability::ready) {
            // When userFacingReason gives nothing, no notice is sent, but a missing accessibility
            // grant still triggers the permission request below.
            if (const std::optional<QString> reason = userFacingReason(result)) {
                tell(self, PopupNotice::Kind::pasteRefused, *reason);
            }
            if (result == PasteAvailability::accessibilityNotGranted) {
                parts->paster.requestAccessibilityPermission();
            }
        }
    }
    try {
        // Recording runs even when the paste failed, since the item is already on the clipboard.
        ClipItem used = item;
        used.lastUsedAt = Timestamp::now();
        const ClipItem stored = co_await parts->store->insert(used, payloads);
        // Capture sees the clipboard write as a duplicate and updates the list as well; moving
        // the item here spares the popup a moment of showing the old order.
        if (pastes && self && self->feed) {
            self->feed->put({stored}, {});
        }
    } catch (...) {
        // The item is on the clipboard either way.
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't record the item's use: ") +
                 PopupNotice::currentErrorText());
    }
}

void PopupItemActions::tell(const QPointer<PopupItemActions>& self, PopupNotice::Kind kind,
                            const QString& message) {
    // Checks the QPointer first: a coroutine may call this after the actions object has been
    // destroyed, and the notice is then dropped.
    if (self && self->onNotice) {
        const PopupNotice::Handler handler = self->onNotice; // may replace itself
        handler({kind, message});
    }
}

QCoro::Task<std::optional<QList<PasteboardWriter::Representation>>>
PopupItemActions::representations(std::shared_ptr<Parts> parts, QList<ClipPayload> payloads) {
    QList<PasteboardWriter::Representation> list;
    // Reads the payloads one after another. With three payloads of which the second fails, the
    // result holds the first and third in their original order.
    for (const ClipPayload& payload : payloads) {
        try {
            QByteArray bytes = co_await parts->store->data(payload);
            list.append({payload.uti, std::move(bytes)});
        } catch (...) {
            // An unreadable representation is left out.
        }
    }
    if (list.isEmpty()) {
        co_return std::nullopt;
    }
    co_return list;
}

void PopupItemActions::togglePin(const ClipItem& item) {
    runTogglePin(parts, QPointer<PopupItemActions>(this), item);
}

QCoro::Task<> PopupItemActions::runTogglePin(std::shared_ptr<Parts> parts,
                                             QPointer<PopupItemActions> self, ClipItem item) {
    try {
        // Passes the opposite of the pinned flag the item had when the action began, not a flag
        // read again from the store.
        co_await parts->store->setPinned(!item.isPinned, item.id);
    } catch (...) {
        tell(self, PopupNotice::Kind::actionFailed,
             (item.isPinned ? QStringLiteral("Brindlo couldn't unpin the item: ")
                            : QStringLiteral("Brindlo couldn't pin the item: ")) +
                 PopupNotice::currentErrorText());
        co_return;
    }
    QList<QUuid> changed;
    changed.append(item.id);
    // Only this one id is re-read; refresh falls back to a full reload if that read fails.
    co_await PopupListFeed::refresh(feedOf(self), parts->store, std::move(changed));
}

void PopupItemActions::deleteItem(const ClipItem& item) {
    // The selected index is taken now, before the deletion awaits, so the selection follows the
    // row that was selected when the user asked.
    runDelete(parts, QPointer<PopupItemActions>(this), item, model->selectedIndex());
}

QCoro::Task<> PopupItemActions::runDelete(std::shared_ptr<Parts> parts,
                                          QPointer<PopupItemActions> self, ClipItem item,
                                          std::optional<qsizetype> selection) {
    try {
        co_await parts->store->deleteItem(item.id);
    } catch (...) {
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't delete the item: ") +
                 PopupNotice::currentErrorText());
        co_return;
    }
    // Once the actions object is gone, neither the feed nor the model is reached; the deletion
    // itself has already been stored.
    if (!self) {
        co_return;
    }
    if (self->feed) {
        self->feed->put({}, {item.id});
    }
    if (selection) {
        // Runs after the removal has been put into the model, so the selection is restored against
        // the shortened list.
        self->model->selectAfterRemoval(*selection);
    }
}

void PopupItemActions::movePin(const ClipItem& item, int step) {
    if (!item.isPinned) {
        return;
    }
    // Collects only the leading run of pinned results; any pin after the first unpinned result is
    // not considered.
    QList<ClipItem> run;
    for (const SearchResult& result : model->results()) {
        if (!result.item.isPinned) {
            break;
        }
        run.append(result.item);
    }
    const auto position = std::find_if(run.cbegin(), run.cend(),
                                       [&](const ClipItem& pin) { return pin.id == item.id; });
    if (position == run.cend()) {
        return;
    }
    // Example: an item at index 2 of a run of four with step -1 targets index 1. With step 2 it
    // targets index 4, outside the run, and nothing happens.
    const qsizetype targetPosition = (position - run.cbegin()) + step;
    if (targetPosition < 0 || targetPosition >= run.size()) {
        return;
    }
    const ClipItem neighbour = run[targetPosition];
    // Both pin times are needed, because the move swaps them.
    if (!item.pinnedAt || !neighbour.pinnedAt) {
        return;
    }
    runMovePin(parts, QPointer<PopupItemActions>(this), item, neighbour);
}

QCoro::Task<> PopupItemActions::runMovePin(std::shared_ptr<Parts> parts,
                                           QPointer<PopupItemActions> self, ClipItem item,
                                           ClipItem neighbour) {
    bool swapped = true;
    try {
        // These are two separate writes: if the second fails, the first has already given the item
        // its neighbour's pin time.
        co_await parts->store->setPinnedAt(neighbour.pinnedAt, item.id);
        co_await parts->store->setPinnedAt(item.pinnedAt, neighbour.id);
    } catch (...) {
        swapped = false;
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't move the pin: ") + PopupNotice::currentErrorText());
    }
    if (swapped) {
        QList<QUuid> changed;
        changed.append(item.id);
        changed.append(neighbour.id);
        co_await PopupListFeed::refresh(feedOf(self), parts->store, std::move(changed));
    } else {
        // Half a swap may have been stored.
        co_await PopupListFeed::reload(feedOf(self), parts->store);
    }
}

} // namespace brindlo
