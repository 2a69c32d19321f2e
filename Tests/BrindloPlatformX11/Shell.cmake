# The application shell's platform parts: the screenshot folder watch, the Trash and the instance
# lock, in a throwaway home with no display.
brindlo_test(ShellPlatformTests
    SOURCES
        InstanceLockTests.cpp
        ScreenshotPlatformTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain
        Qt6::Test)
