// The X11 services without an X11 session (no QGuiApplication, no display): registrations and
// pastes are refused quietly, nothing crashes.
#include "BrindloCore/KeyCombo.hpp"
#include "BrindloHotKey/HotKeyRegistry.hpp"
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatformX11/X11HotKeySystem.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"

#include <gtest/gtest.h>

namespace brindlo {
namespace {

TEST(HotKeyPasteWithoutX11Test, HotKeyHandlerCannotBeInstalled) {
    // Without a display the handler cannot be installed, so the error is handlerInstallationFailed
    // with the unavailable status, not a carbonRefused refusal.
    HotKeyRegistry registry(std::make_shared<X11HotKeySystem>());
    try {
        registry.registerHotKey(KeyCombo::defaultSummon(), [] {});
        FAIL() << "registered without a display";
    } catch (const HotKeyRegistry::RegistrationError& error) {
        EXPECT_EQ(error, HotKeyRegistry::RegistrationError::handlerInstallationFailed(
                             HotKeySystem::unavailableErr));
    }
}

TEST(HotKeyPasteWithoutX11Test, PasteIsNotGrantedAndPostsNothing) {
    // The test expects no X server at ":9999". The queries must still answer false, and posting a
    // keystroke must return without crashing.
    const auto input = std::make_shared<X11SyntheticInput>(":9999");
    EXPECT_FALSE(input->isProcessTrusted());
    EXPECT_FALSE(input->isSecureInputActive());
    input->postKeystroke(9, KeyModifiers::command());
    const Paster paster(input);
    // With the input untrusted, paste answers accessibilityNotGranted even for a null target.
    EXPECT_EQ(QCoro::waitFor(paster.paste(nullptr)), PasteAvailability::accessibilityNotGranted);
    EXPECT_FALSE(paster.requestAccessibilityPermission());
}

} // namespace
} // namespace brindlo
