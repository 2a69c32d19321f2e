# The screenshot folder watch and the Trash: inotify and files in a throwaway home, no display.
brindlo_test(ScreenshotPlatformTests
    SOURCES
        ScreenshotPlatformTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain
        Qt6::Test)
