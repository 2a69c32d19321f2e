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
