#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace brindlo::TextCharacters {

// Characters here are extended grapheme clusters: a flag emoji or a CR LF pair is one.
// Both functions look at no more of the text than their result needs, so a long copy costs
// no more than a short one.

/// The first `limit` characters of `text` (all of it when it is not longer; none for a limit
/// below 1).
QString prefix(QStringView text, std::int64_t limit);

/// `text` split at every whitespace character (one whose first scalar is White_Space), empty
/// pieces dropped, the rest joined with single spaces; then cut to its first `limit` characters.
QString collapseWhitespace(QStringView text, std::int64_t limit);

} // namespace brindlo::TextCharacters
