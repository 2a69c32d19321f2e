#pragma once

#include <xcb/xcb.h>

namespace brindlo {

/// Qt's own X connection; null without a Gui application on the xcb platform.
xcb_connection_t* qtX11Connection();

} // namespace brindlo
