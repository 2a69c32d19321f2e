#include "BrindloCore/TextFolding.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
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

icu::UnicodeString foldedWidth(QStringView run, const icu::Normalizer2& nfkc) {
    const auto* units = reinterpret_cast<const char16_t*>(run.utf16());
    const auto length = int32_t(run.size());
    if (std::none_of(units, units + length, mayHaveWidthVariant)) {
        return icu::UnicodeString(units, length);
    }
    icu::UnicodeString result(length, UChar32(0), 0);
    for (int32_t i = 0; i < length; ++i) {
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
    int32_t kept = 0; // start of the units not yet copied
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 scalar = 0;
        U16_NEXT(units, i, length, scalar);
        // No nonspacing mark lies below U+0300.
        if (scalar >= 0x300 && u_charType(scalar) == U_NON_SPACING_MARK) {
            result.append(units, kept, start - kept);
            kept = i;
        }
    }
    result.append(units, kept, length - kept);
    return result;
}

// Folds a run without ASCII: width, full case folding, canonical decomposition, nonspacing
// marks removed, composition. Width goes first, so the letters it yields are case folded and
// lose their marks like any other.
bool appendFoldedRun(QStringView run, const Normalizers& icu, QString& folded) {
    icu::UnicodeString working = foldedWidth(run, *icu.nfkc);
    working.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = icu.nfd->normalize(working, status);
    const icu::UnicodeString stripped = withoutNonspacingMarks(decomposed);
    const icu::UnicodeString composed = icu.nfc->normalize(stripped, status);
    if (U_FAILURE(status)) {
        return false;
    }
    folded.append(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length());
    return true;
}

bool isAscii(char16_t unit) {
    return unit < 0x80;
}

void appendLowercasedAscii(QStringView run, QString& folded) {
    const qsizetype start = folded.size();
    folded.append(run);
    auto* units = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = start; i < folded.size(); ++i) {
        if (units[i] >= u'A' && units[i] <= u'Z') {
            units[i] = char16_t(units[i] + (u'a' - u'A'));
        }
    }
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
    if (std::none_of(units, units + length,
                     [](char16_t unit) { return unit >= u'A' && unit <= u'Z'; })) {
        return text;
    }
    QString folded;
    appendLowercasedAscii(text, folded);
    return folded;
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

    // An ASCII character neither changes under any of the steps nor composes or reorders with
    // its neighbours once nonspacing marks are gone, so only the runs between ASCII characters
    // need ICU.
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* const end = units + text.size();
    QString folded;
    folded.reserve(text.size());
    const auto* position = units;
    while (position != end) {
        const auto* asciiEnd = std::find_if_not(position, end, isAscii);
        appendLowercasedAscii(QStringView(position, asciiEnd), folded);
        position = std::find_if(asciiEnd, end, isAscii);
        if (asciiEnd != position &&
            !appendFoldedRun(QStringView(asciiEnd, position), *icu, folded)) {
            return text.toCaseFolded(); // only on allocation failure inside ICU
        }
    }
    return folded;
}

} // namespace brindlo
