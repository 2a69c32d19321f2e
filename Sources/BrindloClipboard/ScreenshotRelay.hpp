#pragma once

#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloPlatform/FileManager.hpp"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <variant>

namespace brindlo {

/// Puts one screenshot file's bytes on the pasteboard as an image and, once the history holds
/// it, may move the file to the Trash. Main thread only.
class ScreenshotRelay final {
public:
    struct Written { // on the pasteboard; the history's item will carry this content hash
        QString contentHash;
        FileIdentity identity; // the file as it was read
        friend bool operator==(const Written&, const Written&) = default;
    };
    struct Copied {
        bool trashed = false;
        friend bool operator==(const Copied&, const Copied&) = default;
    };
    struct CopiedButNotTrashed {
        QString reason; // the system's description of the failed move
        friend bool operator==(const CopiedButNotTrashed&, const CopiedButNotTrashed&) = default;
    };
    struct NotRecorded { // on the pasteboard, but the history never showed it: the file stays
        friend bool operator==(const NotRecorded&, const NotRecorded&) = default;
    };
    struct Unreadable { // nothing was written: the file could not be read
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    struct WriteRefused { // the file was read, but the system refused the pasteboard write
        friend bool operator==(const WriteRefused&, const WriteRefused&) = default;
    };
    struct NotAScreenshot { // a link, not a regular file, or not a PNG or JPEG
        friend bool operator==(const NotAScreenshot&, const NotAScreenshot&) = default;
    };
    struct TooLarge { // larger than the largest item: nothing was read or written
        friend bool operator==(const TooLarge&, const TooLarge&) = default;
    };
    struct Incomplete { // a PNG or JPEG that does not end yet: its writer is not done
        friend bool operator==(const Incomplete&, const Incomplete&) = default;
    };
    /// Copied, but another file (or a new version) took its name before the move: left in place,
    /// to be reported as a screenshot of its own.
    struct Replaced {
        friend bool operator==(const Replaced&, const Replaced&) = default;
    };
    using Outcome = std::variant<Written, Copied, CopiedButNotTrashed, NotRecorded, Unreadable,
                                 WriteRefused, NotAScreenshot, TooLarge, Incomplete, Replaced>;

    ScreenshotRelay(PasteboardWriter writer, std::shared_ptr<FileManager> fileManager);

    /// Reads the file, at most `maxBytes` of it, and writes it to the pasteboard: `Written`, or
    /// why not (`Unreadable`, `WriteRefused`, `NotAScreenshot`, `TooLarge`, `Incomplete`). The
    /// file is left in place.
    Outcome copy(const QUrl& fileURL, std::int64_t maxBytes) const;
    /// Moves a copied file to the Trash while the path still names the file as it was read:
    /// `Copied{true}`, `Replaced` or `CopiedButNotTrashed`.
    Outcome moveToTrash(const QUrl& fileURL, const FileIdentity& identity) const;

    /// The pasteboard type of an image's bytes by their signature: PNG or JPEG, else empty.
    static QString imageType(const QByteArray& bytes);

private:
    PasteboardWriter writer;
    std::shared_ptr<FileManager> fileManager;
};

} // namespace brindlo
