#pragma once

#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloPlatform/ClipboardHandover.hpp"
#include "BrindloPlatform/Pasteboard.hpp"

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace brindlo {

/// Lets a copy outlive the program that made it: answers a program that hands its clipboard
/// over as it quits once the capture has dealt with the copy, and when the clipboard's owner
/// went away and left it empty, offers the item recorded for that copy again, in the formats
/// recorded, while this process is the clipboard manager (the handover is active). A copy that
/// was not recorded is never offered, a clipboard somebody took after the owner went is never
/// taken, and the capture does not read the offer as a copy. Main thread only.
class ClipboardKeeper final {
public:
    ClipboardKeeper(CaptureEngine& engine, std::shared_ptr<Pasteboard> pasteboard,
                    std::shared_ptr<ClipboardStoring> store,
                    std::shared_ptr<ClipboardHandover> handover = {});
    ~ClipboardKeeper();
    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

private:
    static QCoro::Task<> offerAgain(std::shared_ptr<Pasteboard> pasteboard,
                                    std::shared_ptr<ClipboardStoring> store, ClipItem item,
                                    std::int64_t vanished, QPointer<CaptureEngine> engine);

    QPointer<CaptureEngine> engine;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<ClipboardStoring> store;
    std::shared_ptr<ClipboardHandover> handover;
};

} // namespace brindlo
