/*
 * Relays a screenshot file to the clipboard in two separate steps. copy reads the file through the
 * file manager, checks that it is a whole PNG or JPEG, and writes it as one image representation,
 * returning the content hash and the file identity it read. moveToTrash later takes that identity
 * back, so the file is trashed only if the path still names the same file. Each failure becomes
 * its own Outcome alternative plus a log line that carries no file contents.
 */
#include "BrindloClipboard/ScreenshotRelay.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/ScreenshotLog.hpp"
#include "BrindloCore/ContentHasher.hpp"
#include "BrindloCore/ImageCompleteness.hpp"

namespace brindlo {

ScreenshotRelay::ScreenshotRelay(PasteboardWriter writer, std::shared_ptr<FileManager> fileManager)
    : writer(std::move(writer)), fileManager(std::move(fileManager)) {}

QString ScreenshotRelay::imageType(const QByteArray& bytes) {
    // Only the leading signature is checked, so a file is typed by its bytes and never by its
    // name; anything else yields an empty type, which copy treats as not a screenshot.
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jpeg("\xff\xd8\xff", 3);
    if (bytes.startsWith(png)) {
        return PasteboardUTI::png;
    }
    if (bytes.startsWith(jpeg)) {
        return PasteboardUTI::jpeg;
    }
    return {};
}

ScreenshotRelay::Outcome ScreenshotRelay::copy(const QUrl& fileURL, std::int64_t maxBytes) const {
    const FileManager::ReadResult read = fileManager->read(fileURL.toLocalFile(), maxBytes);
    // Refusals map one to one onto outcomes; notARegularFile leaves the switch and is reported, at
    // debug level only, as not a screenshot.
    if (const auto* refusal = std::get_if<FileManager::ReadRefusal>(&read)) {
        switch (*refusal) {
        case FileManager::ReadRefusal::unreadable:
            qCWarning(screenshotLog) << "a new screenshot cannot be read; it is not copied";
            return Unreadable{};
        case FileManager::ReadRefusal::tooLarge:
            qCWarning(screenshotLog) << "a new screenshot is larger than allowed; it is not copied";
            return TooLarge{};
        case FileManager::ReadRefusal::notARegularFile:
            break;
        }
        qCDebug(screenshotLog) << "a new file is not a screenshot to copy";
        return NotAScreenshot{};
    }
    const auto& [bytes, identity] = std::get<FileManager::Contents>(read);
    const QString type = imageType(bytes);
    if (type.isEmpty()) {
        qCDebug(screenshotLog) << "a new file is neither PNG nor JPEG; it is not copied";
        return NotAScreenshot{};
    }
    // Half a file is never copied, so its head is never recorded or trashed.
    if (!ImageCompleteness::isWhole(bytes)) {
        qCDebug(screenshotLog) << "a new screenshot is not whole yet";
        return Incomplete{};
    }
    // A refused write copied nothing, so the file stays where it is.
    if (!writer.write({{type, bytes}}, ClipKind::image)) {
        qCWarning(screenshotLog) << "the clipboard refused a new screenshot";
        return WriteRefused{};
    }
    qCDebug(screenshotLog).noquote() << "copied a new screenshot as" << type;
    // The hash is computed from the same single type-to-bytes map that was written, so it
    // describes exactly what went on the pasteboard.
    return Written{ContentHasher::hash(QMap<QString, QByteArray>{{type, bytes}}), identity};
}

ScreenshotRelay::Outcome ScreenshotRelay::moveToTrash(const QUrl& fileURL,
                                                      const FileIdentity& identity) const {
    FileManager::TrashResult result = fileManager->moveToTrash(fileURL.toLocalFile(), identity);
    // A failed move keeps the system's reason; the screenshot stays copied.
    if (auto* failed = std::get_if<FileManager::TrashFailed>(&result)) {
        qCWarning(screenshotLog).noquote()
            << "a copied screenshot could not be moved to the Trash:" << failed->reason;
        return CopiedButNotTrashed{std::move(failed->reason)};
    }
    // The path no longer names the file as it was read, so that file is left alone.
    if (std::holds_alternative<FileManager::Replaced>(result)) {
        qCWarning(screenshotLog)
            << "a copied screenshot was replaced before its move to the Trash; "
               "the new file stays";
        return Replaced{};
    }
    // Only a completed move reaches here.
    return Copied{true};
}

} // namespace brindlo
