#pragma once

#include "BrindloPlatform/MemoryPressureSource.hpp"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace brindlo {

/// Memory pressure from Linux's pressure stall information: a trigger on /proc/pressure/memory
/// fires when tasks stalled on memory for 150 ms within a 2 s window. Where the kernel offers no
/// such trigger (no PSI, or no right to set one), it never reports anything.
class PSIMemoryPressureSource final : public MemoryPressureSource {
public:
    /// The pressure file; another path for tests.
    explicit PSIMemoryPressureSource(const QString& path = QStringLiteral("/proc/pressure/memory"));
    ~PSIMemoryPressureSource() override;

    void setHandler(Handler handler) override;
    /// Whether the trigger is in place.
    bool isActive() const { return descriptor >= 0; }

private:
    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    Handler handler;
};

} // namespace brindlo
