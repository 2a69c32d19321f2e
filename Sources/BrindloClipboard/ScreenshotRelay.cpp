#include "BrindloClipboard/ScreenshotRelay.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/ContentHasher.hpp"
#include "BrindloCore/ImageCompleteness.hpp"

namespace brindlo {

ScreenshotRelay::ScreenshotRelay(PasteboardWriter writer, std::shared_ptr<FileManager> fileManager)
    : writer(std::move(writer)), fileManager(std::move(fileManager)) {}

QString ScreenshotRelay::imageType(const QByteArray& bytes) {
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
    if (const auto* refusal = std::get_if<FileManager::ReadRefusal>(&read)) {
        switch (*refusal) {
        case FileManager::ReadRefusal::unreadable:
            return Unreadable{};
        case FileManager::ReadRefusal::tooLarge:
            return TooLarge{};
        case FileManager::ReadRefusal::notARegularFile:
            break;
        }
        return NotAScreenshot{};
    }
    const auto& [bytes, identity] = std::get<FileManager::Contents>(read);
    const QString type = imageType(bytes);
    if (type.isEmpty()) {
        return NotAScreenshot{};
    }
    // Half a file is never copied, so its head is never recorded or trashed.
    if (!ImageCompleteness::isWhole(bytes)) {
        return Incomplete{};
    }
    // A refused write copied nothing, so the file stays where it is.
    if (!writer.write({{type, bytes}}, ClipKind::image)) {
        return WriteRefused{};
    }
    return Written{ContentHasher::hash(QMap<QString, QByteArray>{{type, bytes}}), identity};
}

ScreenshotRelay::Outcome ScreenshotRelay::moveToTrash(const QUrl& fileURL,
                                                      const FileIdentity& identity) const {
    FileManager::TrashResult result = fileManager->moveToTrash(fileURL.toLocalFile(), identity);
    if (auto* failed = std::get_if<FileManager::TrashFailed>(&result)) {
        return CopiedButNotTrashed{std::move(failed->reason)};
    }
    if (std::holds_alternative<FileManager::Replaced>(result)) {
        return Replaced{};
    }
    return Copied{true};
}

} // namespace brindlo
