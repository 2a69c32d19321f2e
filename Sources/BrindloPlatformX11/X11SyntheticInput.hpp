#pragma once

#include "BrindloPlatform/SyntheticInput.hpp"

#include <xcb/xcb.h>

#include <QByteArray>

namespace brindlo {

/// Keystrokes through the XTEST extension, on an X connection of its own so that its probes never
/// touch Qt's grabs or event stream. The grant is XTEST on an X11 session; secure input is another
/// client holding an active keyboard grab. Used on the main thread.
class X11SyntheticInput final : public SyntheticInput {
public:
    /// Connects to `displayName`, or to $DISPLAY when it is empty.
    explicit X11SyntheticInput(const QByteArray& displayName = {});
    ~X11SyntheticInput() override;
    X11SyntheticInput(const X11SyntheticInput&) = delete;
    X11SyntheticInput& operator=(const X11SyntheticInput&) = delete;

    bool isProcessTrusted() override;
    /// X11 has no prompt for the grant: the same answer as `isProcessTrusted`.
    bool isProcessTrustedWithPrompt() override;
    /// Probes with a keyboard grab of its own, released at once.
    bool isSecureInputActive() override;
    /// Releases the modifier keys the user holds, presses the X modifiers of `modifiers`
    /// (command → Control, shift → Shift, option → Alt, control → Super), types the key found for
    /// the code on the current map, and restores the held keys. Posts nothing when a key is
    /// missing.
    void postKeystroke(std::uint16_t keyCode, KeyModifiers modifiers) override;

private:
    bool isUsable() const;
    void drainEvents();

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
};

} // namespace brindlo
