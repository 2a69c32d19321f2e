/*
 * Cuts clipboard text to a count of grapheme clusters, either as it is or with whitespace runs
 * collapsed to single spaces. Both functions walk one CharacterCursor forward from position 0, and
 * each next() call returns where the following character starts. The cursor handles ASCII-only
 * stretches itself and opens ICU's character break iterator only at the first non-ASCII unit. The
 * iterator is therefore created at most once per call, and never for text that is entirely ASCII.
 */
#include "BrindloClipboard/TextCharacters.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>

namespace brindlo::TextCharacters {

namespace {

// Lets unique_ptr release the ICU iterator through ubrk_close.
struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

/// Steps through the characters of a text. ASCII followed by ASCII is a character of its own
/// (CR LF excepted), so plain text never needs ICU's iterator; anything else asks it.
class CharacterCursor {
public:
    explicit CharacterCursor(QStringView text) : text(text) {}

    // Returns the start of the character after the one at position, which must be below
    // text.size(). Example: for "a\r\nb", starting from 1 gives 3.
    qsizetype next(qsizetype position) {
        const qsizetype size = text.size();
        const char16_t unit = text[position].unicode();
        // An ASCII unit is a whole character unless a non-ASCII unit follows it, since that unit
        // could be a combining mark joined to it.
        if (unit < 0x80 && (position + 1 == size || text[position + 1].unicode() < 0x80)) {
            const bool crlf = unit == u'\r' && position + 1 < size && text[position + 1] == u'\n';
            return position + (crlf ? 2 : 1);
        }
        // The iterator is opened on first need. If ICU cannot open it, the text is stepped one
        // code unit at a time.
        if (!iterator && !open()) {
            return position + 1;
        }
        // The iterator covers the whole text, so it can be positioned from any start. A missing or
        // non-advancing boundary is treated as the end of the text, which keeps the callers' loops
        // finite.
        const int32_t boundary = ubrk_following(iterator.get(), int32_t(position));
        return boundary == UBRK_DONE || boundary <= position ? size : boundary;
    }

    // Only the character's first scalar is tested, so whitespace followed by a combining mark
    // still counts as whitespace. A high surrogate without a low surrogate after it is tested as
    // its own unit value.
    bool startsWithWhitespace(qsizetype position) const {
        char32_t scalar = text[position].unicode();
        if (QChar::isHighSurrogate(scalar) && position + 1 < text.size() &&
            text[position + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[position], text[position + 1]);
        }
        return u_isUWhiteSpace(UChar32(scalar));
    }

private:
    bool open() {
        UErrorCode status = U_ZERO_ERROR;
        // ICU keeps a pointer to the view's buffer, so the viewed text must outlive the cursor.
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                                 int32_t(text.size()), &status));
        // A failure status discards whatever ICU returned, so open() reports false and next()
        // falls back to stepping code units.
        if (U_FAILURE(status)) {
            iterator.reset();
        }
        return bool(iterator);
    }

    QStringView text;
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator;
};

} // namespace

QString prefix(QStringView text, std::int64_t limit) {
    if (limit < 1) {
        return {};
    }
    if (text.size() <= limit) {
        return text.toString(); // never more characters than code units
    }
    CharacterCursor cursor(text);
    qsizetype position = 0;
    for (std::int64_t count = 0; count < limit && position < text.size(); ++count) {
        position = cursor.next(position);
    }
    return text.first(position).toString();
}

// Whitespace never goes into the result directly; it only marks a gap. The single space is written
// when the next non-whitespace character arrives, and it counts toward limit like any other
// character.
QString collapseWhitespace(QStringView text, std::int64_t limit) {
    QString result;
    if (limit < 1) {
        return result;
    }
    CharacterCursor cursor(text);
    std::int64_t count = 0;
    bool gap = false;
    qsizetype position = 0;
    while (position < text.size() && count < limit) {
        const qsizetype next = cursor.next(position);
        if (cursor.startsWithWhitespace(position)) {
            // gap stays false until something has been written, which drops leading whitespace.
            gap = !result.isEmpty();
        } else {
            if (gap) {
                result.append(u' ');
                gap = false;
                // Example: "ab  cd" with limit 3 gives "ab ", because the space takes the last
                // place before the 'c' can be added.
                if (++count == limit) {
                    break;
                }
            }
            result.append(text.sliced(position, next - position));
            ++count;
        }
        position = next;
    }
    return result;
}

} // namespace brindlo::TextCharacters
