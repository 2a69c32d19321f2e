// Any bytes handed over as "public.rtf" reach the extractor.
#include "BrindloClipboard/RTFTextExtractor.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Most inputs would fail the "{\rtf" check at once; also try each with the header in front.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)brindlo::RTFTextExtractor::plainText(bytes);
    (void)brindlo::RTFTextExtractor::plainText(QByteArray("{\\rtf1 ").append(bytes));
    return 0;
}
