# Login items as autostart entries, in the throwaway XDG_CONFIG_HOME of the test run.
brindlo_test(XdgAutostartLoginItemTests
    SOURCES
        XdgAutostartLoginItemTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain)
target_compile_definitions(XdgAutostartLoginItemTests PRIVATE
    BRINDLO_INSTALLED_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/Resources/dev.brindlo.Brindlo.desktop")
