#pragma once

#include <xcb/xcb.h>

namespace brindlo {

/// Opens a connection of its own to $DISPLAY into `connection` (always set: an errored connection
/// is still to be disconnected) and returns its default screen; null when it cannot be had.
const xcb_screen_t* connectToDisplay(xcb_connection_t*& connection);

} // namespace brindlo
