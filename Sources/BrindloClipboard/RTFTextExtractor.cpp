#include "BrindloClipboard/RTFTextExtractor.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace brindlo {

namespace {

// What a recognised control word does; words not in the table are ignored.
enum class WordAction {
    skipDestination,
    paragraph,
    tab,
    character,
    unicode,
    unicodeFallbackLength,
    binary,
    codePage,
    ansi,
    mac,
    pc,
    pca,
};

// One table row; character is used only by WordAction::character rows.
struct WordEntry {
    std::string_view word;
    WordAction action;
    char16_t character = 0;
};

// Sorted by word for binary search.
constexpr std::array wordTable = std::to_array<WordEntry>({
    {"annotation", WordAction::skipDestination},
    {"ansi", WordAction::ansi},
    {"ansicpg", WordAction::codePage},
    {"atnauthor", WordAction::skipDestination},
    {"atndate", WordAction::skipDestination},
    {"atnid", WordAction::skipDestination},
    {"bin", WordAction::binary},
    {"bullet", WordAction::character, u'\u2022'},
    {"cell", WordAction::tab},
    {"colortbl", WordAction::skipDestination},
    {"comment", WordAction::skipDestination},
    {"datastore", WordAction::skipDestination},
    {"doccomm", WordAction::skipDestination},
    {"emdash", WordAction::character, u'\u2014'},
    {"emspace", WordAction::character, u'\u2003'},
    {"endash", WordAction::character, u'\u2013'},
    {"enspace", WordAction::character, u'\u2002'},
    {"fldinst", WordAction::skipDestination},
    {"fonttbl", WordAction::skipDestination},
    {"footer", WordAction::skipDestination},
    {"footerf", WordAction::skipDestination},
    {"footerl", WordAction::skipDestination},
    {"footerr", WordAction::skipDestination},
    {"footnote", WordAction::skipDestination},
    {"ftncn", WordAction::skipDestination},
    {"ftnsep", WordAction::skipDestination},
    {"ftnsepc", WordAction::skipDestination},
    {"header", WordAction::skipDestination},
    {"headerf", WordAction::skipDestination},
    {"headerl", WordAction::skipDestination},
    {"headerr", WordAction::skipDestination},
    {"info", WordAction::skipDestination},
    {"ldblquote", WordAction::character, u'\u201C'},
    {"line", WordAction::paragraph},
    {"listoverridetable", WordAction::skipDestination},
    {"listtable", WordAction::skipDestination},
    {"lquote", WordAction::character, u'\u2018'},
    {"ltrmark", WordAction::character, u'\u200E'},
    {"mac", WordAction::mac},
    {"nestcell", WordAction::tab},
    {"nestrow", WordAction::paragraph},
    {"object", WordAction::skipDestination},
    {"page", WordAction::paragraph},
    {"par", WordAction::paragraph},
    {"pc", WordAction::pc},
    {"pca", WordAction::pca},
    {"pict", WordAction::skipDestination},
    {"private", WordAction::skipDestination},
    {"qmspace", WordAction::character, u'\u2005'},
    {"rdblquote", WordAction::character, u'\u201D'},
    {"revtbl", WordAction::skipDestination},
    {"row", WordAction::paragraph},
    {"rquote", WordAction::character, u'\u2019'},
    {"rsidtbl", WordAction::skipDestination},
    {"rtlmark", WordAction::character, u'\u200F'},
    {"sect", WordAction::paragraph},
    {"stylesheet", WordAction::skipDestination},
    {"tab", WordAction::tab},
    {"themedata", WordAction::skipDestination},
    {"u", WordAction::unicode},
    {"uc", WordAction::unicodeFallbackLength},
    {"xmlnstbl", WordAction::skipDestination},
    {"zwj", WordAction::character, u'\u200D'},
    {"zwnj", WordAction::character, u'\u200C'},
});

// findWord's binary search depends on this ordering, so a row added out of order fails to compile.
static_assert(std::is_sorted(wordTable.begin(), wordTable.end(),
                             [](const WordEntry& a, const WordEntry& b) {
                                 return a.word < b.word;
                             }));

// Returns the row whose word equals the whole key, or null; a prefix such as "pa" does not match
// "par".
const WordEntry* findWord(std::string_view word) {
    const auto it = std::lower_bound(
        wordTable.begin(), wordTable.end(), word,
        [](const WordEntry& entry, std::string_view key) { return entry.word < key; });
    return it != wordTable.end() && it->word == word ? &*it : nullptr;
}

constexpr bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Value of one hex digit in either case, or -1 for any other byte.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Bytes that end a run of plain text.
constexpr bool endsRun(char c) {
    // Line breaks end a run because run drops them as source formatting rather than text.
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

// Longer words are consumed but never looked up.
constexpr std::size_t maxWordLength = 32;
constexpr std::int64_t parameterLimit = 1'000'000'000; // wider values are clamped

} // namespace

void RTFTextExtractor::ConverterCloser::operator()(UConverter* converter) const {
    ucnv_close(converter);
}

RTFTextExtractor::RTFTextExtractor(QByteArrayView rtf)
    : cursor(rtf.data()), end(rtf.data() + rtf.size()) {
    // Reserves at most 1 << 20 characters, so a large input does not preallocate in proportion to
    // its size.
    text.reserve(std::min<qsizetype>(rtf.size(), 1 << 20));
}

RTFTextExtractor::~RTFTextExtractor() = default;

std::optional<QString> RTFTextExtractor::plainText(QByteArrayView rtf) {
    // The bytes must begin exactly with this prefix; leading whitespace gives nullopt.
    static constexpr std::string_view magic = "{\\rtf";
    if (rtf.size() < qsizetype(magic.size()) ||
        std::memcmp(rtf.data(), magic.data(), magic.size()) != 0) {
        return std::nullopt;
    }
    RTFTextExtractor extractor(rtf);
    extractor.run();
    return std::move(extractor.text);
}

// Stops at the root group's closing brace or at the end of input, whichever comes first; pending
// bytes are flushed either way.
void RTFTextExtractor::run() {
    // The opening brace of the document is its root group.
    ++cursor;
    while (cursor < end && !finished) {
        const char c = *cursor;
        switch (c) {
        case '{':
            ++cursor;
            fallbackToSkip = 0;
            // A new group inherits current unchanged, so that state is pushed as the one to
            // restore; if it equals the top entry only the count grows. E.g. "{{{" at top level
            // pushes one entry with count 3. At the uint32 limit a fresh entry starts.
            if (!stack.empty() && stack.back().group == current &&
                stack.back().count < std::numeric_limits<std::uint32_t>::max()) {
                ++stack.back().count;
            } else {
                stack.push_back({current, 1});
            }
            break;
        case '}':
            ++cursor;
            fallbackToSkip = 0;
            // The root's own opening brace was stepped over without a push, so an empty stack here
            // means the root has closed.
            if (stack.empty()) {
                finished = true; // the root group closed; what follows is not the document
            } else {
                current = stack.back().group;
                if (--stack.back().count == 0) {
                    stack.pop_back();
                }
            }
            break;
        case '\\':
            ++cursor;
            if (cursor == end) {
                break;
            }
            if (isLetter(*cursor)) {
                controlWord();
            } else {
                controlSymbol();
            }
            break;
        case '\r':
        // Raw line breaks produce nothing; line feeds come only from paragraph words and a
        // backslash before a break.
        case '\n':
            ++cursor;
            break;
        default:
            // Bytes in a skipped destination are passed over up to the next markup, line breaks
            // included.
            if (current.skipped) {
                while (cursor < end && *cursor != '\\' && *cursor != '{' && *cursor != '}') {
                    ++cursor;
                }
            } else if (fallbackToSkip > 0) {
                --fallbackToSkip;
                ++cursor;
            } else {
                // A run stops at a backslash, brace or line break and waits undecoded, so
                // neighbouring runs and \'hh bytes are decoded as one sequence.
                const char* start = cursor;
                while (cursor < end && !endsRun(*cursor)) {
                    ++cursor;
                }
                pendingBytes.append(start, std::size_t(cursor - start));
            }
            break;
        }
    }
    flushBytes();
}

void RTFTextExtractor::controlWord() {
    const char* wordStart = cursor;
    while (cursor < end && isLetter(*cursor)) {
        ++cursor;
    }
    const std::size_t wordLength = std::size_t(cursor - wordStart);

    bool negative = false;
    bool hasParameter = false;
    std::int64_t parameter = 0;
    // A minus counts only before a digit; otherwise it stays as text.
    if (cursor < end && *cursor == '-' && cursor + 1 < end && isDigit(cursor[1])) {
        negative = true;
        ++cursor;
    }
    while (cursor < end && isDigit(*cursor)) {
        hasParameter = true;
        // Saturating: the value never exceeds parameterLimit, and since the previous value is at
        // most that, parameter * 10 + 9 fits in int64.
        parameter = std::min(parameter * 10 + (*cursor - '0'), parameterLimit);
        ++cursor;
    }
    if (negative) {
        parameter = -parameter;
    }
    if (cursor < end && *cursor == ' ') {
        ++cursor; // the delimiter belongs to the word
    }
    // Its digits and delimiter were still consumed, so they never show as text.
    if (wordLength > maxWordLength) {
        return; // no such word; ignored like any unknown one
    }
    applyWord(std::string_view(wordStart, wordLength), hasParameter, parameter);
}

// Checks run in order: \bin first, then the skipped state, then any pending fallback, then the
// table.
void RTFTextExtractor::applyWord(std::string_view word, bool hasParameter, std::int64_t parameter) {
    const WordEntry* entry = findWord(word);
    if (entry && entry->action == WordAction::binary) {
        // Binary data is never text, wherever it appears.
        const std::int64_t length = hasParameter ? std::max<std::int64_t>(parameter, 0) : 0;
        // The payload is jumped over, clamped to the bytes left; a missing or negative length
        // skips nothing. The whole \bin counts as one fallback character.
        cursor += std::min<std::int64_t>(length, end - cursor);
        if (fallbackToSkip > 0) {
            --fallbackToSkip;
        }
        return;
    }
    if (current.skipped) {
        return;
    }
    if (fallbackToSkip > 0) {
        --fallbackToSkip; // a control word counts as one character of a \uN fallback
        return;
    }
    if (!entry) {
        return;
    }
    switch (entry->action) {
    case WordAction::skipDestination:
        // Lasts until this group's closing brace, which restores the enclosing state from the
        // stack.
        current.skipped = true;
        break;
    case WordAction::paragraph:
        put(u'\n');
        break;
    case WordAction::tab:
        put(u'\t');
        break;
    case WordAction::character:
        put(entry->character);
        break;
    case WordAction::unicode:
        if (hasParameter) {
            // Signed 16-bit in the file; negative values stand for code units above 0x7FFF.
            const auto unit = static_cast<char16_t>(static_cast<std::uint16_t>(parameter & 0xFFFF));
            if (unit != 0) {
                put(unit);
            }
            fallbackToSkip = current.unicodeFallbackLength;
        }
        break;
    case WordAction::unicodeFallbackLength:
        current.unicodeFallbackLength =
            std::uint8_t(std::clamp<std::int64_t>(hasParameter ? parameter : 1, 0, 255));
        break;
    case WordAction::codePage:
        // \ansicpg without a number keeps the current page.
        if (hasParameter) {
            setCodePage(parameter);
        }
        break;
    case WordAction::ansi:
        setCodePage(1252);
        break;
    case WordAction::mac:
        setCodePage(10000);
        break;
    case WordAction::pc:
        setCodePage(437);
        break;
    case WordAction::pca:
        setCodePage(850);
        break;
    case WordAction::binary:
        break;
    }
}

// Handles the single non-letter after a backslash; the cursor steps past it first.
void RTFTextExtractor::controlSymbol() {
    const char symbol = *cursor++;
    if (symbol == '\'') {
        // \'hh needs two hex digits; a digit past the end counts as missing.
        const int high = cursor < end ? hexValue(cursor[0]) : -1;
        const int low = cursor + 1 < end ? hexValue(cursor[1]) : -1;
        if (high < 0 || low < 0) {
            cursor += high < 0 ? 0 : 1; // a broken escape carries no character
            return;
        }
        cursor += 2;
        // Goes through textByte, so the byte obeys skipping and fallback and decodes with its
        // neighbours, letting two escaped bytes of a double-byte code page form one character.
        textByte(char(high * 16 + low));
        return;
    }
    if (symbol == '*') {
        // Optional destinations are ones this reader does not know; their text is not content.
        if (!current.skipped && fallbackToSkip == 0) {
            current.skipped = true;
        }
        return;
    }
    if (current.skipped) {
        return;
    }
    if (fallbackToSkip > 0) {
        --fallbackToSkip;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // Escaped markup characters are literal text and join the pending bytes.
        pendingBytes.push_back(symbol);
        break;
    case '~':
        put(u'\u00A0');
        break;
    case '_':
        put(u'\u2011');
        break;
    case '\r':
    case '\n':
        put(u'\n'); // a backslash before a line break is a paragraph mark
        break;
    default:
        break; // \- optional hyphen, \| and \: carry no text
    }
}

// Judges a \'hh byte the same way run judges plain bytes.
void RTFTextExtractor::textByte(char byte) {
    if (current.skipped) {
        return;
    }
    if (fallbackToSkip > 0) {
        --fallbackToSkip;
        return;
    }
    pendingBytes.push_back(byte);
}

void RTFTextExtractor::put(char16_t character) {
    // Pending bytes go first so the output keeps document order.
    flushBytes();
    text.append(QChar(character));
}

void RTFTextExtractor::flushBytes() {
    if (pendingBytes.empty()) {
        return;
    }
    // An all-ASCII batch is appended directly without opening a converter; any byte of 0x80 or
    // above sends the whole batch through ICU.
    const bool ascii = std::all_of(pendingBytes.begin(), pendingBytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    UConverter* decoder = ascii ? nullptr : converter();
    if (!decoder) {
        // With no converter at all, each byte becomes the character of the same value.
        text.append(QLatin1StringView(pendingBytes.data(), qsizetype(pendingBytes.size())));
    } else {
        const qsizetype start = text.size();
        // Room for two UTF-16 units per byte plus two; e.g. 3 pending bytes reserve 8 units before
        // the string is cut to what was written.
        const auto capacity = qsizetype(pendingBytes.size()) * 2 + 2;
        text.resize(start + capacity);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written =
            ucnv_toUChars(decoder, reinterpret_cast<UChar*>(text.data() + start), int32_t(capacity),
                          pendingBytes.data(), int32_t(pendingBytes.size()), &status);
        // On an error status nothing of this batch is kept, and the text ends where it did before.
        text.resize(start + (U_SUCCESS(status) ? written : 0));
    }
    pendingBytes.clear();
}

// Bytes gathered under the old page are decoded with it before switching; the converter is closed
// and reopened lazily on next need.
void RTFTextExtractor::setCodePage(std::int64_t page) {
    if (page == codePage) {
        return;
    }
    flushBytes();
    codePage = page;
    openConverter.reset();
}

// Opens a converter for codePage on first need and caches it until setCodePage changes the page.
UConverter* RTFTextExtractor::converter() {
    if (openConverter) {
        return openConverter.get();
    }
    std::vector<std::string> names;
    switch (codePage) {
    case 10000:
        names = {"macintosh"};
        break;
    case 65001:
        names = {"UTF-8"};
        break;
    default: {
        const std::string number = std::to_string(codePage);
        // Tried in order; the first name ICU opens wins.
        names = {"windows-" + number, "cp" + number, "ibm-" + number};
        break;
    }
    }
    names.push_back("windows-1252"); // an unknown code page reads as the RTF default
    for (const std::string& name : names) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* opened = ucnv_open(name.c_str(), &status);
        if (U_SUCCESS(status) && opened) {
            openConverter.reset(opened);
            return opened;
        }
        // Anything returned alongside a failed status is closed before the next name is tried.
        ucnv_close(opened);
    }
    return nullptr; // no converter at all: bytes pass as Latin-1
}

} // namespace brindlo
