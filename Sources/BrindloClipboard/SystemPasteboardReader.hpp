#pragma once

#include "BrindloClipboard/PasteboardReading.hpp"
#include "BrindloPlatform/Pasteboard.hpp"
#include "BrindloPlatform/Workspace.hpp"

#include <memory>

namespace brindlo {

/// Reads a platform pasteboard: types and the frontmost application first, then, once the
/// privacy filter allows it, the file URLs or the bytes of each storable type.
///
/// Each offered type is asked for at most once per read and never after the total has passed
/// the size limit, so an owner that does not answer costs at most one wait per type the
/// pasteboard lets through (the X11 pasteboard answers at once after a first time-out for the
/// same change).
class SystemPasteboardReader final : public PasteboardReading {
public:
    SystemPasteboardReader(std::shared_ptr<Pasteboard> pasteboard,
                           std::shared_ptr<Workspace> workspace);

    std::int64_t changeCount() const override;
    PasteboardReadOutcome readSnapshot(const PrivacyFilter& filter,
                                       const Preferences& preferences) override;

    const std::shared_ptr<Pasteboard>& pasteboard() const { return board; }

private:
    QList<QUrl> readFileURLs(const QStringList& types) const;

    std::shared_ptr<Pasteboard> board;
    std::shared_ptr<Workspace> workspace;
};

} // namespace brindlo
