# The application shell's platform parts: the screenshot folder watch, the Trash, the instance
# socket's folder and the memory pressure source, in a throwaway home with no display.
brindlo_test(ShellPlatformTests
    SOURCES
        DesktopNotifierTests.cpp
        InstanceLockTests.cpp
        PSIMemoryPressureSourceTests.cpp
        ScreenshotPlatformTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloClipboard
        BrindloCoreTestMain
        Qt6::Network
        Qt6::Test)

# What the tray tells of its panel, on a display of its own.
brindlo_test(TrayPanelX11Tests X11
    SOURCES
        TrayPanelX11Tests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloGuiTestMain
        Qt6::Test)

# One Brindlo per user and X server: the selection that decides it, on a display of its own.
brindlo_test(InstanceLockX11Tests X11
    SOURCES
        InstanceLockX11Tests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloGuiTestMain
        Qt6::Test)
