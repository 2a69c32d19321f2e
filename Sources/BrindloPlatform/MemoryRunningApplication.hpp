#pragma once

#include "BrindloPlatform/RunningApplication.hpp"

namespace brindlo {

class MemoryWorkspace;

/// A running application in memory; active while its workspace has it in front.
class MemoryRunningApplication final : public RunningApplication {
public:
    MemoryRunningApplication(std::optional<QString> bundleIdentifier,
                             std::optional<QString> localizedName)
        : identifier(std::move(bundleIdentifier)), name(std::move(localizedName)) {}

    std::optional<QString> bundleIdentifier() const override { return identifier; }
    std::optional<QString> localizedName() const override { return name; }
    bool isActive() const override;
    /// Brings it in front of the workspace it was added to; false when it belongs to none.
    bool activate() override;

    int activationCount() const { return activations; }

private:
    friend class MemoryWorkspace;

    std::optional<QString> identifier;
    std::optional<QString> name;
    MemoryWorkspace* workspace = nullptr;
    int activations = 0;
};

} // namespace brindlo
