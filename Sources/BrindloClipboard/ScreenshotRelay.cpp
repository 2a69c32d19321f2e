#include "BrindloClipboard/ScreenshotRelay.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"

namespace brindlo {

ScreenshotRelay::ScreenshotRelay(PasteboardWriter writer, std::shared_ptr<FileManager> fileManager)
    : writer(std::move(writer)), fileManager(std::move(fileManager)) {}

ScreenshotRelay::Outcome ScreenshotRelay::relay(const QUrl& fileURL, bool moveToTrash) const {
    const QString path = fileURL.toLocalFile();
    const std::optional<QByteArray> bytes = fileManager->contents(path);
    if (!bytes || bytes->isEmpty()) {
        return Unreadable{};
    }
    // Whatever the file's format, it goes out as PNG: screenshot tools save PNG.
    // A refused write copied nothing, so the file stays where it is and the owner may try again.
    if (!writer.write({{PasteboardUTI::png, *bytes}}, ClipKind::image)) {
        return Unreadable{};
    }
    if (!moveToTrash) {
        return Copied{false};
    }
    if (std::optional<QString> error = fileManager->moveToTrash(path)) {
        return CopiedButNotTrashed{std::move(*error)};
    }
    return Copied{true};
}

} // namespace brindlo
