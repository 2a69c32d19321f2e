#pragma once

namespace brindlo {

/// What the coordinator asks of the settings window's presenter.
class CoordinatedSettings {
public:
    CoordinatedSettings() = default;
    virtual ~CoordinatedSettings() = default;
    CoordinatedSettings(const CoordinatedSettings&) = delete;
    CoordinatedSettings& operator=(const CoordinatedSettings&) = delete;

    /// Shows the settings window, building it on first use.
    virtual void show() = 0;
};

} // namespace brindlo
