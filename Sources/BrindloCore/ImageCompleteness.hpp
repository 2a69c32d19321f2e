#pragma once

#include <QByteArray>

namespace brindlo::ImageCompleteness {

/// The bytes a complete PNG ends with: its IEND chunk (length 0, type, CRC).
inline constexpr int pngEndLength = 12;

/// Whether the bytes are a whole PNG (its chunks up to IEND, which ends the bytes) or a whole
/// JPEG (its segments and scans up to the end-of-image marker, which ends the bytes). A file
/// caught while still being written is neither.
bool isWhole(const QByteArray& bytes);

/// A cheap look at a file that may be large: whether it starts as a PNG or JPEG does (`head`,
/// its first bytes) and ends as a complete one does (`tail`, its last `pngEndLength` bytes or
/// all of a shorter file).
bool endsWhole(const QByteArray& head, const QByteArray& tail);

} // namespace brindlo::ImageCompleteness
