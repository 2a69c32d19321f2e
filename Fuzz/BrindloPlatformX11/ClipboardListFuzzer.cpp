// What other clipboard owners send: file lists, URLs and target names.
#include "BrindloPlatformX11/X11MimeMapping.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindlo::X11MimeMapping;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)parseURIList(bytes);
    (void)parseGnomeCopiedFiles(bytes);
    (void)firstURL(bytes);

    // Atom names are Latin-1; one per line, as a target list.
    const QStringList targets = QString::fromLatin1(bytes).split(u'\n');
    const QStringList ids = identifiers(targets);
    for (const QString& id : ids) {
        if (const std::optional<QString> target = targetToRead(id, targets)) {
            (void)targetsToWrite(id, bytes);
        }
    }
    return 0;
}
