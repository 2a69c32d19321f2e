#pragma once

#include "BrindloPlatform/MemoryRunningApplication.hpp"
#include "BrindloPlatform/Workspace.hpp"

#include <QList>

namespace brindlo {

/// A workspace in memory: the applications added to it, one of them (or none) in front.
class MemoryWorkspace final : public Workspace {
public:
    MemoryWorkspace() = default;
    ~MemoryWorkspace() override;

    std::shared_ptr<RunningApplication> frontmostApplication() const override { return frontmost; }

    /// Adds an application (not in front yet) and returns it.
    std::shared_ptr<MemoryRunningApplication>
    addApplication(std::optional<QString> bundleIdentifier, std::optional<QString> localizedName);
    /// Puts the application in front; null leaves no application in front.
    void setFrontmost(const std::shared_ptr<MemoryRunningApplication>& application);

private:
    friend class MemoryRunningApplication;
    void bringToFront(const MemoryRunningApplication* application);

    QList<std::shared_ptr<MemoryRunningApplication>> applications;
    std::shared_ptr<MemoryRunningApplication> frontmost;
};

} // namespace brindlo
