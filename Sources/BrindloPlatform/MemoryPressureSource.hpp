#pragma once

#include <functional>

namespace brindlo {

/// Reports when the system runs short of memory, so caches can let go of what they hold.
class MemoryPressureSource {
public:
    using Handler = std::function<void()>;

    MemoryPressureSource() = default;
    virtual ~MemoryPressureSource() = default;
    MemoryPressureSource(const MemoryPressureSource&) = delete;
    MemoryPressureSource& operator=(const MemoryPressureSource&) = delete;

    /// The handler runs on the main thread for each pressure event; an empty one stops the
    /// reports.
    virtual void setHandler(Handler handler) = 0;
};

} // namespace brindlo
