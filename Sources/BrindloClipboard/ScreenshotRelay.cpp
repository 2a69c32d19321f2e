#include "BrindloClipboard/ScreenshotRelay.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/ContentHasher.hpp"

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
        if (*refusal == FileManager::ReadRefusal::unreadable) {
            return Unreadable{};
        }
        return NotAScreenshot{};
    }
    const QByteArray& bytes = std::get<QByteArray>(read);
    const QString type = imageType(bytes);
    if (type.isEmpty()) {
        return NotAScreenshot{};
    }
    // A refused write copied nothing, so the file stays where it is.
    if (!writer.write({{type, bytes}}, ClipKind::image)) {
        return WriteRefused{};
    }
    return Written{ContentHasher::hash(QMap<QString, QByteArray>{{type, bytes}})};
}

ScreenshotRelay::Outcome ScreenshotRelay::moveToTrash(const QUrl& fileURL) const {
    if (std::optional<QString> error = fileManager->moveToTrash(fileURL.toLocalFile())) {
        return CopiedButNotTrashed{std::move(*error)};
    }
    return Copied{true};
}

} // namespace brindlo
