// Pasteboard bytes from other applications: the capture service's text decoding and titles,
// and the writer's reading of a stored file list. Image types are left out: their headers are
// read by Qt's image plugins, not by Brindlo's code.
#include "BrindloClipboard/CaptureService.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindlo;
    static const std::array<QString, 8> candidates{
        PasteboardUTI::utf8PlainText, PasteboardUTI::plainText, PasteboardUTI::utf16PlainText,
        PasteboardUTI::rtf,           PasteboardUTI::flatRTFD,  PasteboardUTI::html,
        PasteboardUTI::url,           PasteboardUTI::fileURL};
    if (size < 2) {
        return 0;
    }
    // First byte: which types are offered; second: the title limit; the rest is split evenly.
    const std::uint8_t mask = data[0];
    const int titleLimit = data[1] % 64;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    PasteboardSnapshot snapshot;
    int offered = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        offered += (mask >> i) & 1;
    }
    const qsizetype share = offered > 0 ? body.size() / offered : 0;
    qsizetype position = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (((mask >> i) & 1) == 0) {
            continue;
        }
        snapshot.types.append(candidates[i]);
        snapshot.representations.insert(candidates[i], body.mid(position, share));
        position += share;
    }
    if (mask & 0x80) {
        // A file list too: each line of the body as a URL.
        for (const QByteArray& line : body.split('\n')) {
            snapshot.fileURLs.append(QUrl::fromEncoded(line));
        }
    }
    const CaptureService service{titleLimit, 100};
    (void)service.makeCapture(snapshot, Timestamp{0});

    auto pasteboard = std::make_shared<MemoryPasteboard>();
    PasteboardWriter(pasteboard).write({{PasteboardUTI::fileURL, body}}, ClipKind::fileURLs);
    return 0;
}
