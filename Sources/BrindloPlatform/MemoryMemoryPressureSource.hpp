#pragma once

#include "BrindloPlatform/MemoryPressureSource.hpp"

namespace brindlo {

/// A pressure source in memory: events happen when `signalPressure()` is called.
class MemoryMemoryPressureSource final : public MemoryPressureSource {
public:
    MemoryMemoryPressureSource() = default;
    ~MemoryMemoryPressureSource() override;

    void setHandler(Handler handler) override { this->handler = std::move(handler); }
    /// Reports one pressure event to the handler, if there is one.
    void signalPressure() const;

private:
    Handler handler;
};

} // namespace brindlo
