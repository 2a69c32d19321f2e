/*
 * Puts recorded representations back on the pasteboard and returns its change count after the
 * write, or nothing when the board refuses the write. A file list is rewritten as URLs parsed from
 * its stored bytes. Anything else, including a file list that fails to parse, is declared and
 * written type by type in the given order. The primary selection is set only when the caller asks.
 */
#include "BrindloClipboard/PasteboardWriter.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"

#include <QStringDecoder>

namespace brindlo {

PasteboardWriter::PasteboardWriter(std::shared_ptr<Pasteboard> pasteboard)
    : board(std::move(pasteboard)) {}

std::optional<std::int64_t> PasteboardWriter::write(const QList<Representation>& representations,
                                                    ClipKind kind, Selection selection) const {
    // Nothing to write: the board is left untouched and its current count is returned.
    if (representations.isEmpty()) {
        return board->changeCount();
    }
    if (kind == ClipKind::fileURLs) {
        if (const std::optional<QList<QUrl>> urls = fileURLs(representations)) {
            // Cleared only after the URLs parsed, so a failed parse falls through to the raw write
            // with nothing cleared twice.
            board->clearContents();
            if (!board->writeURLs(*urls)) {
                return std::nullopt;
            }
            if (selection == Selection::offered) {
                offerSelectionText(representations);
            }
            return board->changeCount();
        }
        // An unreadable file list still goes back as its raw bytes.
    }
    board->clearContents();
    QStringList types;
    types.reserve(representations.size());
    for (const Representation& representation : representations) {
        types.append(representation.uti);
    }
    // Every type is declared before any data is set; a refused declaration returns nothing, with
    // the board already cleared.
    if (!board->declareTypes(types)) {
        return std::nullopt;
    }
    for (const Representation& representation : representations) {
        board->setData(representation.data, representation.uti);
    }
    if (selection == Selection::offered) {
        offerSelectionText(representations);
    }
    return board->changeCount();
}

void PasteboardWriter::offerSelectionText(const QList<Representation>& representations) const {
    // Terminals paste the primary selection, not the clipboard: it holds what the clipboard
    // holds, and an item without text leaves nothing older in it to be pasted instead.
    const auto text =
        std::find_if(representations.cbegin(), representations.cend(),
                     [](const Representation& r) { return r.uti == PasteboardUTI::utf8PlainText; });
    // Only UTF-8 plain text is looked for: an item holding just UTF-16 text leaves the selection
    // without text.
    if (text != representations.cend()) {
        board->setSelectionText(QString::fromUtf8(text->data));
    } else {
        board->setSelectionWithoutText();
    }
}

std::optional<QList<QUrl>>
PasteboardWriter::fileURLs(const QList<Representation>& representations) {
    const auto payload =
        std::find_if(representations.cbegin(), representations.cend(),
                     [](const Representation& r) { return r.uti == PasteboardUTI::fileURL; });
    if (payload == representations.cend()) {
        return std::nullopt;
    }
    // Stateless decoding flags any invalid UTF-8 anywhere in the payload, which rejects the list
    // so it goes back as raw bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(payload->data);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    QList<QUrl> urls;
    // One URL per line: blank lines are skipped and lines that strict parsing refuses are dropped,
    // so three lines with one blank give at most two URLs.
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QUrl url(line.toString(), QUrl::StrictMode);
        if (url.isValid()) {
            urls.append(url);
        }
    }
    // A list where no line parsed counts as unreadable, like a decoding error.
    if (urls.isEmpty()) {
        return std::nullopt;
    }
    return urls;
}

} // namespace brindlo
