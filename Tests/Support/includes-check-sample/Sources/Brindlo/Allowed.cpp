#include "BrindloPlatformX11/X11Workspace.hpp"
