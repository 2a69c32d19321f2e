/*
 * Checks brindloFolded, which folds text for search by full case folding, removing nonspacing
 * marks and mapping wide and narrow forms to their normal characters. Fixed cases pin exact
 * results. A randomized test compares it with ReferenceFolding, which does the same steps with ICU
 * over the whole text. Loops over every Unicode scalar check that folding twice changes nothing
 * and that each width variant folds like its decomposition.
 */
#include "BrindloCore/TextFolding.hpp"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace brindlo;

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Builds a string of one code point; values above U+FFFF become a surrogate pair, so the string
// holds two UTF-16 units for them.
QString scalar(char32_t value) {
    return QString::fromUcs4(&value, 1);
}

// The same folding done on the whole text at once, the marks removed by an ICU transliterator.
class ReferenceFolding {
public:
    // The NFKC instance belongs to ICU and is kept as a plain pointer; the transliterator is
    // created here and owned through rest.
    ReferenceFolding() {
        UErrorCode status = U_ZERO_ERROR;
        nfkc = icu::Normalizer2::getNFKCInstance(status);
        UParseError parseError{};
        // Decomposes, drops every character of general category Mn, then recomposes, so a base
        // letter loses its marks while Hangul jamo and other composing pairs without Mn come back
        // together.
        rest.reset(icu::Transliterator::createInstance("NFD; [:Mn:] Remove; NFC", UTRANS_FORWARD,
                                                       parseError, status));
        EXPECT_TRUE(U_SUCCESS(status) && rest) << u_errorName(status);
    }

    // Maps width variants one code point at a time, then case folds and strips marks over the
    // whole text; other compatibility mappings are left alone, so U+FB01 reaches fi only through
    // case folding.
    QString fold(const QString& text) const {
        icu::UnicodeString working;
        const icu::UnicodeString source(reinterpret_cast<const char16_t*>(text.utf16()),
                                        int32_t(text.size()));
        // moveIndex32 steps over a surrogate pair as one code point and over a lone surrogate as
        // one unit, which char32At then returns as it is.
        for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
            const UChar32 c = source.char32At(i);
            const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
            icu::UnicodeString mapping;
            // Only wide and narrow decompositions are applied, one raw step each: U+FF21 gives
            // U+0041, which the case fold below turns into a.
            if ((type == U_DT_WIDE || type == U_DT_NARROW) &&
                nfkc->getRawDecomposition(c, mapping)) {
                working.append(mapping);
            } else {
                working.append(c);
            }
        }
        // Full default folding, not the Turkic one: U+00DF becomes ss, U+0130 becomes i plus
        // U+0307, whose mark the next step removes, and U+0131 stays as it is.
        working.foldCase(U_FOLD_CASE_DEFAULT);
        rest->transliterate(working);
        // Copies the folded UTF-16 units into a new QString.
        return QString(reinterpret_cast<const QChar*>(working.getBuffer()), working.length());
    }

private:
    const icu::Normalizer2* nfkc = nullptr;
    std::unique_ptr<icu::Transliterator> rest;
};

// One fixed case; what is printed when its comparison fails.
struct FoldingCase {
    const char* what;
    QString input;
    QString expected;
};

} // namespace

TEST(TextFoldingTests, FoldsCaseDiacriticsAndWidth) {
    const FoldingCase cases[] = {
        {"plain ASCII", "Hello World", "hello world"},
        {"already folded ASCII", "hello", "hello"},
        {"empty", "", ""},
        {"sharp s", u8("Straße"), "strasse"},
        {"capital sharp s", u8("\u1E9E"), "ss"},
        {"precomposed e acute", u8("\u00C9cole"), "ecole"},
        {"decomposed e acute", u8("E\u0301cole"), "ecole"},
        {"stacked marks", u8("\u1EC7"), "e"},
        {"fullwidth letters and digits", u8("\uFF21\uFF42\uFF23\uFF11\uFF12\uFF13"), "abc123"},
        {"ideographic space", u8("a\u3000b"), "a b"},
        {"halfwidth katakana", u8("\uFF76\uFF80\uFF76\uFF85"), u8("\u30AB\u30BF\u30AB\u30CA")},
        // The halfwidth voiced mark widens to a nonspacing mark, so it goes like the one in ga.
        {"halfwidth katakana with voiced mark", u8("\uFF76\uFF9E"), u8("\u30AB")},
        {"katakana ga", u8("\u30AC"), u8("\u30AB")},
        {"ligature fi", u8("\uFB01le"), "file"},
        {"Turkish dotted capital I", u8("\u0130stanbul"), "istanbul"},
        {"dotless i is its own letter", u8("\u0131"), u8("\u0131")},
        {"final sigma", u8("\u039F\u0394\u039F\u03A3"), u8("\u03BF\u03B4\u03BF\u03C3")},
        {"iota subscript becomes iota", u8("\u1FB3"), u8("\u03B1\u03B9")},
        {"Hangul recomposes", u8("\uD55C\uAD6D\uC5B4"), u8("\uD55C\uAD6D\uC5B4")},
        {"emoji", u8("\U0001F600\U0001F44D\U0001F3FD"), u8("\U0001F600\U0001F44D\U0001F3FD")},
        {"emoji zwj sequence", u8("\U0001F469\u200D\U0001F4BB"), u8("\U0001F469\u200D\U0001F4BB")},
        // A variation selector is a nonspacing mark: query and text both lose it.
        {"emoji presentation selector", u8("\u2764\uFE0F"), u8("\u2764")},
        {"mixed", u8("Caf\u00E9 \uFF2D\uFF21\uFF38"), "cafe max"},
    };
    // EXPECT rather than ASSERT, so every failing case is reported, each labelled by its what.
    for (const FoldingCase& c : cases) {
        EXPECT_EQ(brindloFolded(c.input), c.expected) << c.what;
    }
}

// Random texts from pieces where ASCII, marks and composing scripts meet in every order.
TEST(TextFoldingTests, AgreesWithFoldingTheWholeTextAtOnce) {
    // Combining marks, Hangul leading, vowel and trailing jamo, vowel signs that compose with each
    // other, characters outside the BMP, width variants and case-folding specials, so any of them
    // can follow any other in a generated text.
    const char* const pieces[] = {
        "a",      "Z",      " ",      "e",      "I",      "\u0301", "\u0308",     "\u0327",
        "\u0345", "\u0338", "\u00DF", "\u00C9", "\u0130", "\u03A3", "\u1FB3",     "\uFB01",
        "\uFF21", "\uFF76", "\uFF9E", "\u30AC", "\u3099", "\u1100", "\u1161",     "\u11A8",
        "\uAC00", "\u0BC6", "\u0BBE", "\u0DD9", "\u0DCA", "\u0DCF", "\U0001D165", "\U0001F600",
        "\uFE0F", "\u200D", "\u0F71", "\u0F72", "\u05D0", "\u05B8", "\u3000",
    };
    const ReferenceFolding reference;
    // A fixed seed makes every run generate the same 20000 texts.
    std::mt19937 random(2024);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // Each text has 0 to 9 pieces, so empty texts are among them.
        const auto length = random() % 10;
        for (unsigned i = 0; i < length; ++i) {
            text += QString::fromUtf8(pieces[random() % std::size(pieces)]);
        }
        // ASSERT stops at the first disagreement and prints the text that caused it as UTF-8.
        ASSERT_EQ(brindloFolded(text), reference.fold(text)) << text.toStdString();
    }
}

TEST(TextFoldingTests, UnpairedSurrogatesPassThrough) {
    // A high and a low surrogate that are not adjacent pair with nothing; both must come out
    // unchanged while the A between them is still lowered.
    const QString lone = QString(QChar(0xD800)) + "A" + QChar(0xDC00);
    EXPECT_EQ(brindloFolded(lone), QString(QChar(0xD800)) + "a" + QChar(0xDC00));
}

// 2000 copies of a six-character word give a 12000-unit text whose result must be the per-word
// result repeated, U+00C4 losing its mark each time.
TEST(TextFoldingTests, LongTextsFoldLikeTheirParts) {
    QString text;
    QString expected;
    for (int i = 0; i < 2000; ++i) {
        text += u8("Ärger ");
        expected += "arger ";
    }
    EXPECT_EQ(brindloFolded(text), expected);
}

// Stored search texts are folded once at capture and compared with folded queries later, so
// folding a folded text must change nothing.
TEST(TextFoldingTests, FoldingIsIdempotentForEveryScalar) {
    // Covers all 0x110000 code points except the 2048 surrogates; char32_t reaches 0x110000
    // without wrapping, so the loop ends.
    for (char32_t value = 0; value <= 0x10FFFF; ++value) {
        if (value >= 0xD800 && value <= 0xDFFF) {
            continue;
        }
        const QString once = brindloFolded(scalar(value));
        // Ends the test at the first scalar whose folded form changes when folded again, printed
        // in hex.
        ASSERT_EQ(brindloFolded(once), once) << "U+" << std::hex << std::uint32_t(value);
    }
}

TEST(TextFoldingTests, EveryWidthVariantFoldsLikeItsNormalForm) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    int variants = 0;
    for (char32_t value = 0; value <= 0x10FFFF; ++value) {
        const auto type = u_getIntPropertyValue(UChar32(value), UCHAR_DECOMPOSITION_TYPE);
        if (type != U_DT_WIDE && type != U_DT_NARROW) {
            continue;
        }
        icu::UnicodeString mapping;
        // Every wide or narrow character must have a raw NFKC mapping, since the comparison goes
        // through that mapping.
        ASSERT_TRUE(nfkc->getRawDecomposition(UChar32(value), mapping));
        const QString normal(reinterpret_cast<const QChar*>(mapping.getBuffer()), mapping.length());
        ASSERT_EQ(brindloFolded(scalar(value)), brindloFolded(normal))
            << "U+" << std::hex << std::uint32_t(value);
        ++variants;
    }
    // The lower bound fails the test if the Unicode data yields few or no width variants, which
    // would otherwise let the loop pass without checking anything.
    EXPECT_GT(variants, 200);
}
