/*
 * Opens an XCB connection to the display named by $DISPLAY, then steps through the setup's screen
 * list to the screen xcb_connect names.
 */
#include "BrindloPlatformX11/X11Display.hpp"

namespace brindlo {

const xcb_screen_t* connectToDisplay(xcb_connection_t*& connection) {
    int screenNumber = 0;
    // Passing null makes xcb_connect read $DISPLAY and write its screen number, so ":0.1" gives 1
    // and the loop below advances once.
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.data;
}

} // namespace brindlo
