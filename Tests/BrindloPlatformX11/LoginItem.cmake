# Login items as autostart entries, in the throwaway XDG_CONFIG_HOME of the test run.
brindlo_test(XdgAutostartLoginItemTests
    SOURCES
        XdgAutostartLoginItemTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain)
