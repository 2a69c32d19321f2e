#include "BrindloCore/ContentHasher.hpp"

namespace brindlo::ContentHasher {

QString hash(const QMap<QString, QByteArray>&) {
    return {}; // placeholder until the digest lands
}

QString hash(const QList<QUrl>&) {
    return {};
}

} // namespace brindlo::ContentHasher
