#include "BrindloClipboard/ClipboardKeeper.hpp"

#include "BrindloClipboard/PasteboardWriter.hpp"

namespace brindlo {

ClipboardKeeper::ClipboardKeeper(CaptureEngine& engine, std::shared_ptr<Pasteboard> pasteboard,
                                 std::shared_ptr<ClipboardStoring> store,
                                 std::shared_ptr<ClipboardHandover> handover)
    : engine(&engine), pasteboard(std::move(pasteboard)), store(std::move(store)),
      handover(std::move(handover)) {
    engine.setOnOwnerVanished([this](const ClipItem& item, std::int64_t vanished) {
        // Beside another clipboard manager, keeping copies is its work: two keepers that offer
        // again at once leave the clipboard to whichever claims last, or empty.
        if (this->handover && this->handover->isActive()) {
            offerAgain(this->pasteboard, this->store, item, vanished, this->engine);
        }
    });
    if (this->handover) {
        this->handover->setOnRequest([capture = this->engine](ClipboardHandover::Answer answer) {
            if (!capture) {
                answer(false);
                return;
            }
            // The copy is kept once it is recorded: it is offered again from the history.
            capture->whenCurrentChangeSettles(std::move(answer));
        });
    }
}

ClipboardKeeper::~ClipboardKeeper() {
    if (engine) {
        engine->setOnOwnerVanished({});
    }
    if (handover) {
        handover->setOnRequest({});
    }
}

QCoro::Task<> ClipboardKeeper::offerAgain(std::shared_ptr<Pasteboard> pasteboard,
                                          std::shared_ptr<ClipboardStoring> store, ClipItem item,
                                          std::int64_t vanished, QPointer<CaptureEngine> engine) {
    QList<PasteboardWriter::Representation> representations;
    try {
        const QList<ClipPayload> payloads = co_await store->payloads(item.id);
        for (const ClipPayload& payload : payloads) {
            // Awaited on its own: GCC mishandles an await inside a braced initializer.
            QByteArray bytes = co_await store->data(payload);
            representations.append({payload.uti, std::move(bytes)});
        }
    } catch (...) {
        // Deleted meanwhile, or unreadable: nothing is offered.
        co_return;
    }
    // A copy made meanwhile keeps the clipboard: the write yields to any owner that came after
    // the going, also one whose news is still on its way.
    if (representations.isEmpty() || !engine || pasteboard->changeCount() != vanished) {
        co_return;
    }
    pasteboard->yieldToCopiesAfter(vanished);
    // The primary selection is the user's current selection elsewhere: left alone.
    const std::optional<std::int64_t> written =
        PasteboardWriter(pasteboard)
            .write(representations, item.kind, PasteboardWriter::Selection::leftAlone);
    pasteboard->yieldToCopiesAfter(std::nullopt);
    // Only the offer itself is not read as a copy: an owner that took the clipboard right after
    // it is another program's copy.
    if (written && engine && !pasteboard->isOtherProcessCopy(*written)) {
        engine->skipChangesThrough(*written);
    }
}

} // namespace brindlo
