// Screenshot files: any program may write anything under a screenshot's name.
#include "BrindloCore/ImageCompleteness.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The structure behind either signature, so the fuzzer need not find it first.
    (void)brindlo::ImageCompleteness::isWhole(bytes);
    (void)brindlo::ImageCompleteness::isWhole(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes);
    (void)brindlo::ImageCompleteness::isWhole(QByteArray("\xff\xd8", 2) + bytes);
    (void)brindlo::ImageCompleteness::endsWhole(bytes, bytes.right(12));
    return 0;
}
