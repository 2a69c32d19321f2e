#pragma once

// The process's resident memory as the kernel reports it, for tests that bound what a step costs.

#include <QFile>

#include <cstdint>

// The address sanitizer's allocator holds freed memory in quarantine and adds shadow memory:
// resident sizes say nothing about the code there.
#if defined(__SANITIZE_ADDRESS__)
#define BRINDLO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLO_ADDRESS_SANITIZER 1
#endif
#endif

namespace brindlo::test {

#ifdef BRINDLO_ADDRESS_SANITIZER
inline constexpr bool residentMemoryTellsAnything = false;
#else
inline constexpr bool residentMemoryTellsAnything = true;
#endif

namespace detail {

inline std::int64_t statusField(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toLongLong() * 1024;
        }
    }
    return -1;
}

} // namespace detail

/// Resident bytes now; -1 when the kernel does not say.
inline std::int64_t residentBytes() {
    return detail::statusField("VmRSS:");
}

/// The resident high-water mark since the last reset; -1 when the kernel does not say.
inline std::int64_t residentPeakBytes() {
    return detail::statusField("VmHWM:");
}

/// Starts a new high-water mark; false when the kernel refuses.
inline bool resetResidentPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace brindlo::test
