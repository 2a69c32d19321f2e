#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;

namespace brindlo {

/// Our own reader of RTF text: control words, groups, `\'hh` in the document's code page,
/// `\uN` with its `\ucN` fallback count, and skipped destinations (font and colour tables,
/// pictures, `\*` groups, …). Works with an explicit group stack, so any nesting depth is safe.
class RTFTextExtractor final {
public:
    /// The document's plain text (paragraphs end in line feeds); nothing when the bytes are not
    /// RTF. A truncated document gives the text up to the cut.
    static std::optional<QString> plainText(QByteArrayView rtf);

    ~RTFTextExtractor();
    RTFTextExtractor(const RTFTextExtractor&) = delete;
    RTFTextExtractor& operator=(const RTFTextExtractor&) = delete;

private:
    struct Group {
        std::uint8_t unicodeFallbackLength = 1; // \ucN, 0 to 255
        bool skipped = false;                   // an ignored destination
        friend bool operator==(const Group&, const Group&) = default;
    };
    /// Consecutive enclosing groups in the same state share one entry, so a run of braces
    /// costs no memory per level.
    struct Level {
        Group group;
        std::uint32_t count;
    };
    struct ConverterCloser {
        void operator()(UConverter* converter) const;
    };

    explicit RTFTextExtractor(QByteArrayView rtf);
    void run();
    void controlWord();
    void controlSymbol();
    void applyWord(std::string_view word, bool hasParameter, std::int64_t parameter);
    void textByte(char byte);
    void put(char16_t character);
    void flushBytes();
    void setCodePage(std::int64_t codePage);
    UConverter* converter();

    const char* cursor;
    const char* end;
    QString text;
    std::string pendingBytes; // text bytes not yet decoded, so multi-byte code pages decode whole
    std::int64_t codePage = 1252;
    std::unique_ptr<UConverter, ConverterCloser> openConverter;
    std::vector<Level> stack;
    Group current;
    std::int64_t fallbackToSkip = 0; // characters left to skip after \uN
    bool finished = false;
};

} // namespace brindlo
