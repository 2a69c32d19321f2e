# The application shell's platform parts: the screenshot folder watch, the Trash, the instance
# lock and the memory pressure source, in a throwaway home with no display.
brindlo_test(ShellPlatformTests
    SOURCES
        InstanceLockTests.cpp
        PSIMemoryPressureSourceTests.cpp
        ScreenshotPlatformTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain
        Qt6::Test)
