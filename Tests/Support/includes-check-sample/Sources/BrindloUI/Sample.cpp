#include "BrindloPlatformX11/X11Workspace.hpp"
#include <xcb/xcb.h>
