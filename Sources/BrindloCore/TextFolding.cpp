#include "BrindloCore/TextFolding.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <optional>

namespace brindlo {

namespace {

struct Normalizers {
    const icu::Normalizer2* nfd = nullptr;
    const icu::Normalizer2* nfc = nullptr;
    const icu::Normalizer2* nfkc = nullptr; // its raw mappings hold the width variants
};

const Normalizers* normalizers() {
    static const Normalizers instances = [] {
        UErrorCode status = U_ZERO_ERROR;
        Normalizers found;
        found.nfd = icu::Normalizer2::getNFDInstance(status);
        found.nfc = icu::Normalizer2::getNFCInstance(status);
        found.nfkc = icu::Normalizer2::getNFKCInstance(status);
        return U_SUCCESS(status) ? found : Normalizers{};
    }();
    return instances.nfd != nullptr ? &instances : nullptr;
}

// Every character with a <wide> or <narrow> compatibility mapping lies in these ranges (the
// tests check all of Unicode), so other code units skip the property lookup.
bool mayHaveWidthVariant(char16_t unit) {
    return unit == 0x3000 || (unit >= 0xFF00 && unit <= 0xFFEF);
}

icu::UnicodeString foldedWidth(const QString& text, const icu::Normalizer2& nfkc) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    icu::UnicodeString result(int32_t(text.size()), UChar32(0), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i];
        if (mayHaveWidthVariant(unit)) {
            const auto type = u_getIntPropertyValue(unit, UCHAR_DECOMPOSITION_TYPE);
            icu::UnicodeString mapping;
            if ((type == U_DT_WIDE || type == U_DT_NARROW) &&
                nfkc.getRawDecomposition(unit, mapping)) {
                result.append(mapping);
                continue;
            }
        }
        result.append(unit);
    }
    return result;
}

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString& text) {
    const char16_t* units = text.getBuffer();
    const int32_t length = text.length();
    icu::UnicodeString result(length, UChar32(0), 0);
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 scalar = 0;
        U16_NEXT(units, i, length, scalar);
        // No nonspacing mark lies below U+0300.
        if (scalar >= 0x300 && u_charType(scalar) == U_NON_SPACING_MARK) {
            continue;
        }
        result.append(units, start, i - start);
    }
    return result;
}

// Plain ASCII folds to its lower case; most titles and texts take only this path.
std::optional<QString> foldedAscii(const QString& text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype length = text.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < length; ++i) {
        seen |= units[i];
    }
    if (seen >= 0x80) {
        return std::nullopt;
    }
    qsizetype firstUpper = 0;
    while (firstUpper < length && !(units[firstUpper] >= u'A' && units[firstUpper] <= u'Z')) {
        ++firstUpper;
    }
    if (firstUpper == length) {
        return text;
    }
    QString result = text;
    auto* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = firstUpper; i < length; ++i) {
        if (out[i] >= u'A' && out[i] <= u'Z') {
            out[i] = char16_t(out[i] + (u'a' - u'A'));
        }
    }
    return result;
}

} // namespace

QString brindloFolded(const QString& text) {
    if (auto ascii = foldedAscii(text)) {
        return *std::move(ascii);
    }
    const Normalizers* icu = normalizers();
    if (icu == nullptr) {
        return text.toCaseFolded(); // ICU without its data; never happens with the system ICU
    }

    // Width first, so the mapped letters are case folded and lose their marks like any other.
    icu::UnicodeString working = foldedWidth(text, *icu->nfkc);
    working.foldCase(U_FOLD_CASE_DEFAULT);

    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = icu->nfd->normalize(working, status);
    const icu::UnicodeString stripped = withoutNonspacingMarks(decomposed);
    const icu::UnicodeString composed = icu->nfc->normalize(stripped, status);
    if (U_FAILURE(status)) {
        return text.toCaseFolded(); // only on allocation failure inside ICU
    }
    return QString(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length());
}

} // namespace brindlo
