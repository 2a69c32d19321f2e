#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace brindlo::MemoryFootprint {

/// The process's physical footprint in bytes (private dirty memory plus swap); nothing when the
/// system does not say.
std::optional<std::int64_t> current();

/// Parses the text of /proc/<pid>/smaps_rollup into that footprint.
std::optional<std::int64_t> parseSmapsRollup(const QByteArray& text);

/// A human-readable memory size in 1024-based units, in the default locale (the system's unless
/// the application sets another).
QString describe(std::int64_t bytes);

} // namespace brindlo::MemoryFootprint
