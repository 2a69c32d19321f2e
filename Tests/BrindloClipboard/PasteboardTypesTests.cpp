/*
 * Checks the fixed set of storable pasteboard types, the clip kind chosen from a list of types,
 * and the byte size of a snapshot.
 */
#include "BrindloClipboard/PasteboardSnapshot.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/PrivacyMarkers.hpp"

#include <gtest/gtest.h>

using namespace brindlo;

TEST(PasteboardUTI, StorableSetIsExactlyTheElevenIdentifiers) {
    EXPECT_EQ(PasteboardUTI::storableTypes().size(), 11);
    for (const QString& type : PasteboardUTI::storableTypes()) {
        EXPECT_TRUE(PasteboardUTI::isStorable(type)) << type.toStdString();
    }
    // Identifiers must match exactly: a different case, a trailing space, the concealed marker and
    // the empty string all fail.
    EXPECT_FALSE(PasteboardUTI::isStorable(QStringLiteral("Public.PNG")));
    EXPECT_FALSE(PasteboardUTI::isStorable(QStringLiteral("public.utf8-plain-text ")));
    EXPECT_FALSE(PasteboardUTI::isStorable(PrivacyMarkers::concealed));
    EXPECT_FALSE(PasteboardUTI::isStorable(QString()));
}

// The rules apply in a fixed order whatever the list order: a file URL wins over an image, an
// image over rich text, and rich text over the plain text types. A list with no storable type has
// no kind.
TEST(PasteboardUTI, KindFollowsTheFirstRuleThatApplies) {
    const struct {
        QStringList types;
        std::optional<ClipKind> kind;
    } cases[] = {
        {{}, std::nullopt},
        {{PrivacyMarkers::concealed, QStringLiteral("text/x-custom")}, std::nullopt},
        {{"public.png", "public.file-url", "public.utf8-plain-text"}, ClipKind::fileURLs},
        {{"public.rtf", "public.png"}, ClipKind::image},
        {{"public.jpeg"}, ClipKind::image},
        {{"public.utf8-plain-text", "public.rtf"}, ClipKind::richText},
        {{"com.apple.flat-rtfd"}, ClipKind::richText},
        {{"public.html"}, ClipKind::text},
        {{"public.url"}, ClipKind::text},
        {{"public.utf16-external-plain-text", "public.utf16-external-plain-text"}, ClipKind::text},
        {{"Public.png", "PUBLIC.FILE-URL"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasteboardUTI::kind(c.types), c.kind) << c.types.join(u',').toStdString();
    }
}

TEST(PasteboardSnapshot, ByteSizeSumsTheRepresentationsOnly) {
    PasteboardSnapshot snapshot;
    EXPECT_EQ(snapshot.byteSize(), 0);
    snapshot.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))};
    EXPECT_EQ(snapshot.byteSize(), 0);
    snapshot.representations = {{PasteboardUTI::html, "abc"}, {PasteboardUTI::rtf, "12345"}};
    // Three bytes of html and five of rtf make 8; the file URL adds nothing.
    EXPECT_EQ(snapshot.byteSize(), 8);
}
