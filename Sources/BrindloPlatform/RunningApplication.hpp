#pragma once

#include <QString>

#include <optional>

namespace brindlo {

/// One running application as the paste target and the privacy filter see it.
class RunningApplication {
public:
    RunningApplication() = default;
    virtual ~RunningApplication() = default;
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    /// The desktop-file id standing in for a bundle identifier.
    virtual std::optional<QString> bundleIdentifier() const = 0;
    virtual std::optional<QString> localizedName() const = 0;
    /// Whether it is the active (frontmost) application now.
    virtual bool isActive() const = 0;
    /// Asks the window manager to bring it to the front; false when the request could not be made.
    virtual bool activate() = 0;
};

} // namespace brindlo
