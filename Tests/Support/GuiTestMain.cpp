// Test entry point with a QApplication, for tests that talk to the X server through Qt. Key
// presses and the popup's window go through X as in the application.
#include "BrindloPlatformX11/X11KeyboardMapping.hpp"
#include "BrindloPlatformX11/X11PopupWindow.hpp"
#include "BrindloUI/KeyPress.hpp"
#include "BrindloUI/PopupPanel.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brindlo::KeyPress::useKeyboardMapping(std::make_shared<brindlo::X11KeyboardMapping>());
    brindlo::PopupPanel::useWindowSystem(std::make_shared<brindlo::X11PopupWindow>());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
