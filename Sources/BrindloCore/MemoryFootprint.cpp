/*
 * Measures the process's memory by reading the kernel's per-process summary and adding its
 * private-dirty and swap lines, and formats byte counts for display. current only opens and reads
 * the file; parseSmapsRollup does all the parsing, so it can be run on any given text.
 */
#include "BrindloCore/MemoryFootprint.hpp"

#include <QFile>
#include <QLocale>

namespace brindlo::MemoryFootprint {

std::optional<std::int64_t> current() {
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return parseSmapsRollup(file.readAll());
}

std::optional<std::int64_t> parseSmapsRollup(const QByteArray& text) {
    std::int64_t kilobytes = 0;
    int fieldsFound = 0;
    for (const QByteArray& line : text.split('\n')) {
        // The colon is part of each prefix, so a line such as "SwapPss:" does not match "Swap:".
        const bool wanted = line.startsWith("Private_Dirty:") || line.startsWith("Swap:");
        if (!wanted) {
            continue;
        }
        // simplified collapses runs of spaces, so "Swap:      12 kB" splits into "Swap:", "12",
        // "kB" and the number sits at index 1.
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.size() >= 2 ? parts[1].toLongLong(&ok) : 0;
        // A wanted line with a missing, non-numeric or negative value fails the whole reading
        // rather than undercounting.
        if (!ok || value < 0) {
            return std::nullopt;
        }
        kilobytes += value;
        ++fieldsFound;
    }
    // Neither line present means nothing to report, which differs from a real total of zero.
    if (fieldsFound == 0) {
        return std::nullopt;
    }
    // The file counts kilobytes; e.g. Private_Dirty 100 plus Swap 28 gives 128 × 1024 = 131072
    // bytes.
    return kilobytes * 1024;
}

QString describe(std::int64_t bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace brindlo::MemoryFootprint
