#include "BrindloPlatformX11/X11Workspace.hpp"
#include <xcb/xtest.h>
