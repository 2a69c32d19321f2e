#pragma once

#include <QString>

namespace brindlo {

/// Case-, diacritic- and width-insensitive folding of search texts, titles and queries.
/// Capture and search share it, so stored search texts compare with later queries.
QString brindloFolded(const QString& text);

} // namespace brindlo
