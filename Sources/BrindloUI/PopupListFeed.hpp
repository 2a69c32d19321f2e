#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloUI/PopupNotice.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace brindlo {

/// Keeps the popup's list in step with the store: whole reloads, and single changes put in
/// without reading the history, in the order the store saw them. Main thread only.
class PopupListFeed final : public QObject {
    Q_OBJECT
public:
    /// `model` must outlive the feed.
    PopupListFeed(std::shared_ptr<ClipboardStoring> store, PopupViewModel* model);

    /// Loads the whole history into the model; an empty list when the store fails.
    QCoro::Task<> reload();
    /// Puts changed and removed items into the model now, and takes out what a trim to
    /// `trimLimit` removes.
    void put(const QList<ClipItem>& changed, const QList<QUuid>& removed,
             std::optional<std::int64_t> trimLimit = std::nullopt);
    /// Reads these items again and puts them, or their absence, into the model; a whole reload
    /// when the read fails. The task ends quietly when the feed is gone.
    static QCoro::Task<> refresh(QPointer<PopupListFeed> feed,
                                 std::shared_ptr<ClipboardStoring> store, QList<QUuid> ids);
    static QCoro::Task<> reload(QPointer<PopupListFeed> feed,
                                std::shared_ptr<ClipboardStoring> store);

    /// Told when the history could not be read.
    PopupNotice::Handler onNotice;

private:
    // Puts a change into the model, unless a whole reload that started later showed it already.
    void apply(std::uint64_t ticket, const QList<ClipItem>& changed, const QList<QUuid>& removed,
               std::optional<std::int64_t> trimLimit);

    std::shared_ptr<ClipboardStoring> store;
    PopupViewModel* model;
    // Each read of the store, and each change put into the model, takes the next ticket: a
    // reload that started before a change was put in may not show it, and a change read before
    // a reload started is shown by that reload.
    std::uint64_t issuedTickets = 0;
    std::uint64_t filledTicket = 0;
    std::uint64_t updatedTicket = 0;
};

} // namespace brindlo
