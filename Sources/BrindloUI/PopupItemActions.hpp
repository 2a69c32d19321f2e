#pragma once

#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloCore/PasteBehavior.hpp"
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatform/RunningApplication.hpp"
#include "BrindloUI/PopupListFeed.hpp"
#include "BrindloUI/PopupNotice.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace brindlo {

/// The popup's operations on single items: paste (or copy) one, pin or unpin it, delete it,
/// move a pin past its neighbour. Each runs on in the background and puts its outcome into the
/// list through the feed. Main thread only.
class PopupItemActions final : public QObject {
    Q_OBJECT
public:
    /// `feed` and `model` must outlive the actions.
    PopupItemActions(std::shared_ptr<ClipboardStoring> store, Paster paster,
                     std::shared_ptr<Pasteboard> pasteboard, PasteBehavior pasteBehavior,
                     PopupListFeed* feed, PopupViewModel* model);

    void setPasteBehavior(PasteBehavior behavior);

    /// Puts the item on the clipboard and, when the settings say so, pastes it into `target`.
    void activate(const ClipItem& item, std::shared_ptr<RunningApplication> target);
    void togglePin(const ClipItem& item);
    /// Deletes the item; the selection stays on its row.
    void deleteItem(const ClipItem& item);
    /// Swaps a pinned item with the pin `step` places away among the list's pins; nothing for
    /// unpinned items and at the ends.
    void movePin(const ClipItem& item, int step);

    const QPointer<PopupListFeed>& listFeed() const { return feed; }

    /// Told of failed operations and refused pastes.
    PopupNotice::Handler onNotice;

private:
    // Each task keeps the parts it uses alive until it ends.
    struct Parts;
    static void tell(const QPointer<PopupItemActions>& self, PopupNotice::Kind kind,
                     const QString& message);
    static QCoro::Task<> runActivation(std::shared_ptr<Parts> parts,
                                       QPointer<PopupItemActions> self, ClipItem item,
                                       std::shared_ptr<RunningApplication> target);
    static QCoro::Task<> runTogglePin(std::shared_ptr<Parts> parts, QPointer<PopupItemActions> self,
                                      ClipItem item);
    static QCoro::Task<> runDelete(std::shared_ptr<Parts> parts, QPointer<PopupItemActions> self,
                                   ClipItem item, std::optional<qsizetype> selection);
    static QCoro::Task<> runMovePin(std::shared_ptr<Parts> parts, QPointer<PopupItemActions> self,
                                    ClipItem item, ClipItem neighbour);
    // The payloads' bytes; nothing when none could be read.
    static QCoro::Task<std::optional<QList<PasteboardWriter::Representation>>>
    representations(std::shared_ptr<Parts> parts, QList<ClipPayload> payloads);

    std::shared_ptr<Parts> parts;
    QPointer<PopupListFeed> feed;
    PopupViewModel* model;
};

} // namespace brindlo
