#pragma once

#include "BrindloPlatform/RunningApplication.hpp"

#include <memory>

namespace brindlo {

/// The desktop's view of running applications.
class Workspace {
public:
    Workspace() = default;
    virtual ~Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    /// The application in front now; null when there is none.
    virtual std::shared_ptr<RunningApplication> frontmostApplication() const = 0;
};

} // namespace brindlo
