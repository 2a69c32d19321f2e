#include "BrindloCore/TextFolding.hpp"

namespace brindlo {

QString brindloFolded(const QString& text) {
    return text.toCaseFolded(); // placeholder until the ICU folding lands
}

} // namespace brindlo
