/*
 * Tests the Clip model's value types: exact raw-string round trips for ClipKind and ClipCategory,
 * the membership of each kind in a category and clamped tab navigation, equality of payload
 * storage and clip items, and canonical UUID text.
 */
#include "BrindloCore/ClipCategory.hpp"
#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipPayload.hpp"
#include "BrindloCore/Uuid.hpp"

#include <gtest/gtest.h>

using namespace brindlo;

// Matching is exact: "Text" and the empty string are refused, and so is the singular "image"
// against the category "images". There are four kinds, and fileURLs is the last.
TEST(ClipKindTest, RawStringsAreExactAndCaseSensitive) {
    EXPECT_EQ(rawValue(ClipKind::richText), "richText");
    EXPECT_EQ(fromRawValue<ClipKind>(u"fileURLs"), ClipKind::fileURLs);
    EXPECT_EQ(fromRawValue<ClipKind>(u"Text"), std::nullopt);
    EXPECT_EQ(fromRawValue<ClipKind>(u""), std::nullopt);
    EXPECT_EQ(fromRawValue<ClipCategory>(u"image"), std::nullopt);
    EXPECT_EQ(fromRawValue<ClipCategory>(u"images"), ClipCategory::images);
    constexpr auto kinds = allCases<ClipKind>();
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds.back(), ClipKind::fileURLs);
}

// Requiring the two contains results to differ places each kind in exactly one of the two tabs.
// File URLs are therefore under text.
TEST(ClipCategoryTest, EveryKindFallsInExactlyOneTab) {
    using namespace ClipCategories;
    for (ClipKind kind : allCases<ClipKind>()) {
        EXPECT_NE(contains(ClipCategory::text, kind), contains(ClipCategory::images, kind));
    }
    EXPECT_FALSE(contains(ClipCategory::images, ClipKind::fileURLs));
    EXPECT_TRUE(contains(ClipCategory::text, ClipKind::richText));
    EXPECT_EQ(title(ClipCategory::images), "Images");
}

// Moving past either end stays on that end. The cases include INT_MAX and INT_MIN offsets, which
// must clamp just like small ones.
TEST(ClipCategoryTest, AdjacentClampsWithoutWrapping) {
    using ClipCategories::adjacent;
    const struct {
        ClipCategory from;
        int offset;
        ClipCategory expected;
    } cases[] = {
        {ClipCategory::text, -1, ClipCategory::text},
        {ClipCategory::text, 1, ClipCategory::images},
        {ClipCategory::images, 1, ClipCategory::images},
        {ClipCategory::images, -1, ClipCategory::text},
        {ClipCategory::images, 0, ClipCategory::images},
        {ClipCategory::text, 7, ClipCategory::images},
        {ClipCategory::images, -7, ClipCategory::text},
        {ClipCategory::text, INT_MAX, ClipCategory::images},
        {ClipCategory::images, INT_MIN, ClipCategory::text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adjacent(c.from, c.offset), c.expected) << c.offset;
    }
}

// The same bytes held inline and held as a file are not equal. The inline limit is 262144 bytes,
// which is 256 × 1024.
TEST(PayloadStorageTest, EqualityByCaseAndValue) {
    EXPECT_EQ(PayloadStorage::inlineBytes({}), PayloadStorage::inlineBytes({}));
    EXPECT_NE(PayloadStorage::inlineBytes("a"), PayloadStorage::file("a"));
    EXPECT_EQ(PayloadStorage::file("blobs/x.blob"), PayloadStorage::file("blobs/x.blob"));
    EXPECT_EQ(ClipPayload::inlineByteLimit, 262144);
}

// Changing lastUsedAt by 0.0000001 makes the items unequal, so timestamps are compared exactly,
// with no tolerance.
TEST(ClipItemTest, EqualityComparesEveryField) {
    ClipItem a{
        QUuid::createUuid(), QString(64, 'a'), ClipKind::text, {1},          {2},          false,
        std::nullopt,        "title",          "title",        std::nullopt, std::nullopt, 5};
    ClipItem b = a;
    EXPECT_EQ(a, b);
    b.pinnedAt = Timestamp{3};
    EXPECT_NE(a, b);
    b = a;
    b.lastUsedAt = Timestamp{2.0000001};
    EXPECT_NE(a, b);
}

// Canonical text is upper case. Parsing accepts lower case, refuses braces and maps the all-zero
// form to a null QUuid.
TEST(UuidTest, CanonicalTextIsUpperCaseAndParsingIgnoresCase) {
    const QUuid id = QUuid::fromString(u"6f1c2b1e-9a3d-4c5e-8f7a-0b1c2d3e4f5a");
    EXPECT_EQ(Uuid::canonicalText(id), "6F1C2B1E-9A3D-4C5E-8F7A-0B1C2D3E4F5A");
    EXPECT_EQ(Uuid::parse(u"6f1c2b1e-9a3d-4c5e-8f7a-0b1c2d3e4f5a"), id);
    EXPECT_EQ(Uuid::parse(u"{6f1c2b1e-9a3d-4c5e-8f7a-0b1c2d3e4f5a}"), std::nullopt);
    EXPECT_EQ(Uuid::parse(u"not a uuid"), std::nullopt);
    EXPECT_EQ(Uuid::parse(u"00000000-0000-0000-0000-000000000000"), QUuid());
}
