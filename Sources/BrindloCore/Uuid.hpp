#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace brindlo::Uuid {

/// The canonical text of a UUID: 36 characters, upper-case hex digits in 8-4-4-4-12 groups.
QString canonicalText(const QUuid& uuid);

/// Parses a UUID in 8-4-4-4-12 text form, ignoring letter case; nothing for anything else.
std::optional<QUuid> parse(QStringView text);

} // namespace brindlo::Uuid
