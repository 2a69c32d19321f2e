# The settings window under its own X display; the privacy test plays the ignored application
# with the capture tests' peer.
brindlo_test(SettingsWindowTests X11 TIMEOUT 120
    SOURCES
        KeyRecorderViewTests.cpp
        SettingsWindowTests.cpp
        ${PROJECT_SOURCE_DIR}/Tests/BrindloPlatformX11/CaptureX11Support.cpp
    DEPENDS
        BrindloUI
        BrindloGuiTestMain
        Qt6::Test)
target_include_directories(SettingsWindowTests PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
add_dependencies(SettingsWindowTests CapturePeer)
target_compile_definitions(SettingsWindowTests PRIVATE
    BRINDLO_CAPTURE_PEER="$<TARGET_FILE:CapturePeer>")

# Not a test: pictures of the four tabs for the README.
add_executable(SettingsScreenshots SettingsScreenshots.cpp)
target_link_libraries(SettingsScreenshots PRIVATE BrindloUI Qt6::Test)
brindlo_warnings(SettingsScreenshots)
