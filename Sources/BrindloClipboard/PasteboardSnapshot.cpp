/*
 * Adds up a snapshot's stored byte counts into a 64-bit total.
 */
#include "BrindloClipboard/PasteboardSnapshot.hpp"

namespace brindlo {

std::int64_t PasteboardSnapshot::byteSize() const {
    std::int64_t total = 0;
    for (const QByteArray& bytes : representations) {
        total += bytes.size();
    }
    return total;
}

} // namespace brindlo
