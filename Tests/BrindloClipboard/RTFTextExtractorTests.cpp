#include "BrindloClipboard/RTFTextExtractor.hpp"

#include "Support/ResidentMemory.hpp"

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

std::optional<QString> extract(const QByteArray& rtf) {
    return RTFTextExtractor::plainText(rtf);
}

} // namespace

TEST(RTFTextExtractor, ExtractsTheTextOfDocuments) {
    const struct {
        const char* name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"paragraphs, tables skipped",
         R"({\rtf1\ansi\ansicpg1252\cocoartf2709{\fonttbl\f0\fswiss\fcharset0 Helvetica;}
{\colortbl;\red255\green255\blue255;}{\*\expandedcolortbl;;}
\pard\tx560\f0\fs24 \cf0 Hello\par World\
again})",
         u"Hello\nWorld\nagain"_qs},
        {"escaped specials", R"({\rtf1 a\\b\{c\}d})", u"a\\b{c}d"_qs},
        {"hex in the default code page", R"({\rtf1\ansi caf\'e9 \'93q\'94})", u"café “q”"_qs},
        {"hex in a declared single-byte code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})",
         u"При"_qs},
        {"hex pairs in a double-byte code page", R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2})",
         u"あい"_qs},
        {"Mac Roman", R"({\rtf1\mac \'8e})", u"é"_qs},
        {"unknown code page reads as Windows-1252", R"({\rtf1\ansicpg99999 \'e9})", u"é"_qs},
        {"unicode with its one-byte fallback", R"({\rtf1 \u8364?x})", u"€x"_qs},
        {"fallback of two hex bytes", R"({\rtf1\uc2 \u8364\'80\'80x})", u"€x"_qs},
        {"no fallback", R"({\rtf1\uc0\u8364 x})", u"€x"_qs},
        {"negative code units make a surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", u"😀"_qs},
        {"fallback length is scoped to its group", R"({\rtf1{\uc3 a}\u8364?b})", u"a€b"_qs},
        {"fallback stops at a group boundary", R"({\rtf1\uc4 \u8364{b}})", u"€b"_qs},
        {"a control word counts as one fallback character", R"({\rtf1 \u8364\par x})", u"€x"_qs},
        {"a hex byte counts as one fallback character", R"({\rtf1 \u8364\'80\par x})", u"€\nx"_qs},
        {"skipped destinations",
         R"({\rtf1{\*\generator Foo;}{\info{\title T}{\author A}}{\pict\pngblip 89504e47}{\stylesheet{\s0 Normal;}}Text})",
         u"Text"_qs},
        {"field result kept, instruction skipped",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt Link}}})", u"Link"_qs},
        {"binary data skipped whatever it holds", "{\\rtf1 a\\bin3 {}}b}", u"ab"_qs},
        {"named characters",
         R"({\rtf1 a\tab b\emdash c\~d\bullet e\lquote f\rquote\ldblquote g\rdblquote\endash\_})",
         u"a\tb—c\u00A0d•e‘f’“g”–\u2011"_qs},
        {"line breaks in the file are not text", "{\\rtf1 a\r\nb\nc}", u"abc"_qs},
        {"backslash before a line break is a paragraph", "{\\rtf1 a\\\nb}", u"a\nb"_qs},
        {"unknown words and their delimiter vanish", R"({\rtf1\foo123 x\bar-5 y\baz z})",
         u"xyz"_qs},
        {"an overlong word is ignored", "{\\rtf1 \\" + QByteArray(40, 'a') + " x}", u"x"_qs},
        {"text after the document is not part of it", R"({\rtf1 a}b)", u"a"_qs},
        {"literal UTF-8 with code page 65001", "{\\rtf1\\ansicpg65001 \xC3\xA9t\xC3\xA9}",
         u"été"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract(c.rtf), std::optional(c.text)) << c.name;
    }
}

TEST(RTFTextExtractor, FailsOnAnythingThatIsNotRTF) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("hello"), QByteArray("{\\rt"),
                                    QByteArray(" {\\rtf1 x}"), QByteArray("rtfd\0\0", 6)}) {
        EXPECT_EQ(extract(bytes), std::nullopt) << bytes.toStdString();
    }
}

TEST(RTFTextExtractor, TruncatedDocumentsGiveTheTextUpToTheCut) {
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {R"({\rtf1\ansi Hello \'e)", u"Hello "_qs},
        {R"({\rtf1 {\b bold)", u"bold"_qs},
        {"{\\rtf1 abc\\", u"abc"_qs},
        {"{\\rtf1 \\u", QString()},
        {"{\\rtf1 x\\bin999999999 ab", u"x"_qs},
        {"{\\rtf", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract(c.rtf), std::optional(c.text)) << c.rtf.toStdString();
    }
}

TEST(RTFTextExtractor, SurvivesAHundredThousandNestedGroups) {
    constexpr int depth = 100'000;
    const QByteArray open(depth, '{');
    const QByteArray close(depth, '}');
    EXPECT_EQ(extract("{\\rtf1 " + open + "deep" + close + "}"), std::optional(u"deep"_qs));
    EXPECT_EQ(extract("{\\rtf1 " + open + "{\\*\\x" + open + "hidden" + close + "}" + "shown"),
              std::optional(u"shown"_qs));
    EXPECT_EQ(extract("{\\rtf1 " + open + "never closed"), std::optional(u"never closed"_qs));
    EXPECT_EQ(extract("{\\rtf1 x" + close + close), std::optional(u"x"_qs));
}

// A copy that is nothing but opening braces must not cost memory in proportion to its depth: a
// 32 MiB one is within the default size limit.
TEST(RTFTextExtractor, DeepNestingCostsNoMemoryPerLevel) {
    const QByteArray rtf = "{\\rtf1 " + QByteArray(16 << 20, '{') + "deep";
    const std::int64_t before = test::resetResidentPeak() ? test::residentPeakBytes() : -1;
    if (before < 0) {
        GTEST_SKIP() << "the kernel gives no resident peak";
    }
    EXPECT_EQ(extract(rtf), std::optional(u"deep"_qs));
    EXPECT_LT(test::residentPeakBytes() - before, 16 << 20);

    // Runs of equal levels between differing ones still unwind one level per brace.
    EXPECT_EQ(
        extract(
            R"({\rtf1 {\uc0 {{{\uc2 {{\u8364 ab}\u8364 ab}\u8364 ab}\u8364 ab}}\u8364 ab}\u8364 ab})"),
        std::optional(u"€€€€ab€ab€b"_qs));
}
