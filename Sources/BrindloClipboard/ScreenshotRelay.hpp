#pragma once

#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloPlatform/FileManager.hpp"

#include <QString>
#include <QUrl>

#include <memory>
#include <variant>

namespace brindlo {

/// Puts one screenshot file's bytes on the pasteboard as an image, and optionally moves the file
/// to the Trash. Main thread only.
class ScreenshotRelay final {
public:
    struct Copied {
        bool trashed = false;
        friend bool operator==(const Copied&, const Copied&) = default;
    };
    struct CopiedButNotTrashed {
        QString reason; // the system's description of the failed move
        friend bool operator==(const CopiedButNotTrashed&, const CopiedButNotTrashed&) = default;
    };
    struct Unreadable { // nothing was written: the file was unreadable or the write refused
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    using Outcome = std::variant<Copied, CopiedButNotTrashed, Unreadable>;

    ScreenshotRelay(PasteboardWriter writer, std::shared_ptr<FileManager> fileManager);

    Outcome relay(const QUrl& fileURL, bool moveToTrash) const;

private:
    PasteboardWriter writer;
    std::shared_ptr<FileManager> fileManager;
};

} // namespace brindlo
