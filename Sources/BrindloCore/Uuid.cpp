#include "BrindloCore/Uuid.hpp"

namespace brindlo::Uuid {

QString canonicalText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text) {
    // QUuid also accepts braces; the stored form never has them.
    if (text.size() != 36) {
        return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1StringView("00000000-0000-0000-0000-000000000000")) {
        return std::nullopt;
    }
    return uuid;
}

} // namespace brindlo::Uuid
