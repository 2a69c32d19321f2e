# The settings window, offscreen: its widgets need no X server.
brindlo_test(SettingsWindowTests TIMEOUT 120
    SOURCES
        KeyRecorderViewTests.cpp
        SettingsWindowTests.cpp
    DEPENDS
        BrindloUI
        BrindloGuiTestMain
        Qt6::Test)

# The privacy tab's choice against a real window: the capture tests' peer plays the ignored
# application under its own X display.
brindlo_test(SettingsPrivacyX11Tests X11 TIMEOUT 120
    SOURCES
        SettingsPrivacyX11Tests.cpp
        ${PROJECT_SOURCE_DIR}/Tests/BrindloPlatformX11/CaptureX11Support.cpp
    DEPENDS
        BrindloUI
        BrindloGuiTestMain
        Qt6::Test)
add_dependencies(SettingsPrivacyX11Tests CapturePeer)
target_compile_definitions(SettingsPrivacyX11Tests PRIVATE
    BRINDLO_CAPTURE_PEER="$<TARGET_FILE:CapturePeer>")

# Not a test: pictures of the four tabs for the README.
add_executable(SettingsScreenshots SettingsScreenshots.cpp)
target_link_libraries(SettingsScreenshots PRIVATE BrindloUI Qt6::Test)
brindlo_warnings(SettingsScreenshots)

# The windows against a real window manager, at a large font and again at double scale.
brindlo_test(WindowsOnScreenX11Tests X11 TIMEOUT 120
    SOURCES
        WindowsOnScreenX11Tests.cpp
    DEPENDS
        BrindloUI
        BrindloGuiTestMain
        Qt6::Test)
add_test(NAME WindowsOnScreenX11TestsAtDoubleScale
         COMMAND ${PROJECT_SOURCE_DIR}/Tests/Support/x11-session
                 $<TARGET_FILE:WindowsOnScreenX11Tests>)
set_tests_properties(WindowsOnScreenX11TestsAtDoubleScale PROPERTIES
    ENVIRONMENT QT_SCALE_FACTOR=2 LABELS x11 TIMEOUT 120 PROCESSORS 2)
