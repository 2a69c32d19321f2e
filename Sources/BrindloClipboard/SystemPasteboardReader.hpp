#pragma once

#include "BrindloClipboard/PasteboardReading.hpp"
#include "BrindloPlatform/Pasteboard.hpp"
#include "BrindloPlatform/Workspace.hpp"

#include <memory>

namespace brindlo {

/// Reads a platform pasteboard: types and the frontmost application first, then, once the
/// privacy filter allows it, the file URLs or the bytes of each storable type.
///
/// An owner that never answers costs at most one wait per change: one read asks for the type
/// list once, for file URLs only when they are offered, for each storable type at most once and
/// for nothing after the total has passed the size limit; the platform pasteboard answers at
/// once, with nothing, every later question about a change whose owner let one go unanswered.
/// A change superseded by another copy while it is read is not ready: nothing of it is kept.
class SystemPasteboardReader final : public PasteboardReading {
public:
    SystemPasteboardReader(std::shared_ptr<Pasteboard> pasteboard,
                           std::shared_ptr<Workspace> workspace);

    std::int64_t changeCount() const override;
    bool reportsChanges() const override { return board->reportsChanges(); }
    void setOnChange(std::function<void()> handler) override {
        board->setOnChange(std::move(handler));
    }
    PasteboardReadOutcome readSnapshot(const PrivacyFilter& filter,
                                       const Preferences& preferences) override;

    const std::shared_ptr<Pasteboard>& pasteboard() const { return board; }

private:
    /// Asked only of a change that offers file URLs: on X11 the question costs a request.
    QList<QUrl> readFileURLs() const;

    std::shared_ptr<Pasteboard> board;
    std::shared_ptr<Workspace> workspace;
};

} // namespace brindlo
