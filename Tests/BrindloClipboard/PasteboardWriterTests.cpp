/*
 * Checks what PasteboardWriter puts on a MemoryPasteboard for a list of representations and a clip
 * kind. A write replaces the whole contents in list order and returns the new change count, or
 * nullopt when the pasteboard refuses. File lists of the fileURLs kind go back as parsed URLs when
 * any line parses, and as raw bytes otherwise. Plain text is also offered as the selection.
 */
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"

#include <gtest/gtest.h>

using namespace brindlo;
using Representation = PasteboardWriter::Representation;

namespace {

// Each test gets a fresh pasteboard, shared with the writer.
class PasteboardWriterTest : public testing::Test {
protected:
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    PasteboardWriter writer{pasteboard};
};

} // namespace

TEST_F(PasteboardWriterTest, AnEmptyListLeavesThePasteboardAlone) {
    pasteboard->setContents({PasteboardUTI::html}, {{PasteboardUTI::html, "<i>x</i>"}});
    const std::int64_t before = pasteboard->changeCount();
    // An empty list writes nothing and returns the change count as it stands.
    EXPECT_EQ(writer.write({}, ClipKind::text), before);
    EXPECT_EQ(pasteboard->changeCount(), before);
    EXPECT_EQ(pasteboard->data(PasteboardUTI::html), QByteArray("<i>x</i>"));
}

TEST_F(PasteboardWriterTest, WritesBytesUnderEveryIdentifierInListOrder) {
    const QList<Representation> representations{{u"public.utf8-plain-text"_qs, "text"},
                                                {u"com.example.custom"_qs, "custom"},
                                                {u"public.html"_qs, "<b>text</b>"}};
    pasteboard->setContents({PasteboardUTI::png}, {{PasteboardUTI::png, "old"}});
    // The returned count is the pasteboard's count after the write.
    const std::optional<std::int64_t> count = writer.write(representations, ClipKind::text);
    EXPECT_EQ(count, pasteboard->changeCount());
    EXPECT_EQ(pasteboard->types(),
              QStringList({"public.utf8-plain-text", "com.example.custom", "public.html"}));
    for (const Representation& representation : representations) {
        EXPECT_EQ(pasteboard->data(representation.uti), representation.data);
    }
    // The old png content is gone: a write replaces what was there rather than adding to it.
    EXPECT_EQ(pasteboard->data(PasteboardUTI::png), std::nullopt);
}

TEST_F(PasteboardWriterTest, FileListsGoBackAsURLs) {
    // The list holds one URL per line; the blank line is skipped, and the percent-escaped space
    // decodes to a space in the local path.
    const QByteArray list = "file:///tmp/a%20b.txt\n\nfile:///tmp/c.txt\n";
    writer.write({{PasteboardUTI::fileURL, list}}, ClipKind::fileURLs);
    EXPECT_EQ(pasteboard->fileURLs(), (QList<QUrl>{QUrl::fromLocalFile(u"/tmp/a b.txt"_qs),
                                                   QUrl::fromLocalFile(u"/tmp/c.txt"_qs)}));
    // The pasteboard holds only the file-url type.
    EXPECT_EQ(pasteboard->types(), QStringList{PasteboardUTI::fileURL});

    // Unparsable lines are skipped; the rest still goes as URLs.
    writer.write(
        {{PasteboardUTI::utf8PlainText, "x"}, {PasteboardUTI::fileURL, "not a url\nfile:///d"}},
        ClipKind::fileURLs);
    EXPECT_EQ(pasteboard->fileURLs(), QList<QUrl>{QUrl(u"file:///d"_qs)});
}

TEST_F(PasteboardWriterTest, UnreadableFileListsAndOtherKindsGoBackAsBytes) {
    const struct {
        const char* name;
        QByteArray payload;
        ClipKind kind;
    } cases[] = {
        {"not UTF-8", "file:///a\xFF\xFE", ClipKind::fileURLs},
        {"no line parses", "two words\n\n", ClipKind::fileURLs},
        {"empty", "", ClipKind::fileURLs},
        {"kind is not a file list", "file:///tmp/a", ClipKind::text},
    };
    // Each case overwrites the one before, so the checks see only the current payload, byte for
    // byte, under the file URL type.
    for (const auto& c : cases) {
        writer.write({{PasteboardUTI::fileURL, c.payload}}, c.kind);
        EXPECT_TRUE(pasteboard->fileURLs().isEmpty()) << c.name;
        EXPECT_EQ(pasteboard->data(PasteboardUTI::fileURL), c.payload) << c.name;
    }
}

TEST_F(PasteboardWriterTest, AWriteTheSystemRefusesIsReportedAsNotDone) {
    pasteboard->setContents({PasteboardUTI::html}, {{PasteboardUTI::html, "<i>theirs</i>"}});
    pasteboard->setRefusingWrites();
    EXPECT_EQ(writer.write({{PasteboardUTI::utf8PlainText, "ours"}}, ClipKind::text), std::nullopt);
    // The file-list path is refused as well, and neither write disturbs what was there.
    EXPECT_EQ(writer.write({{PasteboardUTI::fileURL, "file:///tmp/a"}}, ClipKind::fileURLs),
              std::nullopt);
    EXPECT_EQ(pasteboard->data(PasteboardUTI::html), QByteArray("<i>theirs</i>"));
}

TEST_F(PasteboardWriterTest, PlainTextAlsoBecomesTheSelectionTerminalsPaste) {
    writer.write(
        {{PasteboardUTI::html, "<b>h\xc3\xa9</b>"}, {PasteboardUTI::utf8PlainText, "h\xc3\xa9"}},
        ClipKind::text);
    // The UTF-8 bytes c3 a9 decode to é in the selection text, which comes from the plain text and
    // not from the html.
    EXPECT_EQ(pasteboard->selectionText(), QStringLiteral("h\u00e9"));

    // Without text the selection is taken all the same: the text before must not be pasted.
    writer.write({{PasteboardUTI::png, "png"}}, ClipKind::image);
    EXPECT_TRUE(pasteboard->ownsSelection());
    // Owning the selection with no text keeps a terminal from pasting the earlier hé.
    EXPECT_EQ(pasteboard->selectionText(), std::nullopt);
    writer.write({{PasteboardUTI::utf8PlainText, "x"}}, ClipKind::text);
    writer.write({{PasteboardUTI::fileURL, "file:///tmp/d.txt"}}, ClipKind::fileURLs);
    // A file list with no plain text representation offers no selection text either.
    EXPECT_EQ(pasteboard->selectionText(), std::nullopt);

    writer.write({{PasteboardUTI::utf8PlainText, "/tmp/c.txt"},
                  {PasteboardUTI::fileURL, "file:///tmp/c.txt"}},
                 ClipKind::fileURLs);
    // A file list that carries plain text offers that text as the selection.
    EXPECT_EQ(pasteboard->selectionText(), QStringLiteral("/tmp/c.txt"));

    // A refused write offers nothing.
    pasteboard->setRefusingWrites();
    EXPECT_EQ(writer.write({{PasteboardUTI::utf8PlainText, "other"}}, ClipKind::text),
              std::nullopt);
    // The refused write leaves the last offered text in place.
    EXPECT_EQ(pasteboard->selectionText(), QStringLiteral("/tmp/c.txt"));
}
