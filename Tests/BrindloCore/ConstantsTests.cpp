/*
 * Checks the application constants, including the privacy marker list, the version and the support
 * directory, and MemoryFootprint's measuring, parsing and locale-aware size text.
 */
#include "BrindloCore/Brindlo.hpp"
#include "BrindloCore/MemoryFootprint.hpp"
#include "BrindloCore/PrivacyMarkers.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <utility>

using namespace brindlo;

TEST(ConstantsTest, MarkersAndApplicationConstants) {
    EXPECT_EQ(PrivacyMarkers::all().size(), 5);
    EXPECT_TRUE(PrivacyMarkers::all().contains("org.nspasteboard.ConcealedType"));
    EXPECT_EQ(Brindlo::version, "0.1.0");
    EXPECT_EQ(Brindlo::supportDirectory(), Brindlo::supportDirectory());
    EXPECT_TRUE(Brindlo::supportDirectory().endsWith("/Brindlo"));
    // The support directory is stable across calls, ends in /Brindlo and sits under XDG_DATA_HOME.
    EXPECT_TRUE(Brindlo::supportDirectory().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}

// Sums Private_Dirty and Swap in kB and ignores Rss, so 4 + 2 = 6 kB gives 6144 bytes. Empty input
// or a non-numeric value yields nullopt.
TEST(MemoryFootprintTest, MeasuresPrivateDirtyPlusSwap) {
    const auto footprint = MemoryFootprint::current();
    ASSERT_TRUE(footprint.has_value());
    EXPECT_GT(*footprint, 0);
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup("Rss: 10 kB\nPrivate_Dirty:  4 kB\nSwap: 2 kB\n"),
              6 * 1024);
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup(""), std::nullopt);
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup("Private_Dirty: lots kB\n"), std::nullopt);
}

// 1536 × 1024 bytes is 1.5 × 1024², shown as "1.5 MB" in English and "1,5 MB" in German. The
// original default locale is restored afterwards so later tests are unaffected.
TEST(MemoryFootprintTest, DescribesSizesInTheLocale) {
    // Pinned, so the result does not depend on the machine's language.
    const QLocale before;
    for (const auto& [language, expected] :
         {std::pair(QLocale::English, "1.5 MB"), std::pair(QLocale::German, "1,5 MB")}) {
        QLocale::setDefault(QLocale(language));
        EXPECT_EQ(MemoryFootprint::describe(1536 * 1024), expected);
    }
    QLocale::setDefault(before);
}
