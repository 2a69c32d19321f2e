# Hot keys and synthesized paste against a real X server. HotKeyPastePeer plays the other client:
# a line edit to paste into, a keyboard grabber, or the holder of a hot key.
add_executable(HotKeyPastePeer HotKeyPastePeer.cpp)
target_link_libraries(HotKeyPastePeer PRIVATE BrindloHotKey BrindloPlatformX11 Qt6::Widgets)
brindlo_warnings(HotKeyPastePeer)

brindlo_test(HotKeyX11Tests X11
    SOURCES
        HotKeyX11Tests.cpp
        HotKeyPastePeerProcess.cpp
    DEPENDS
        BrindloHotKey
        BrindloPlatformX11
        BrindloGuiTestMain
        Qt6::Test)

brindlo_test(PasteX11Tests X11
    SOURCES
        PasteX11Tests.cpp
        HotKeyPastePeerProcess.cpp
    DEPENDS
        BrindloClipboard
        BrindloPaste
        BrindloPlatformX11
        BrindloGuiTestMain
        Qt6::Test)

# Without a display the X11 services refuse quietly.
brindlo_test(HotKeyPasteWithoutX11Tests
    SOURCES
        HotKeyPasteWithoutX11Tests.cpp
    DEPENDS
        BrindloHotKey
        BrindloPaste
        BrindloPlatformX11
        BrindloCoreTestMain)

target_compile_definitions(PasteX11Tests PRIVATE
    BRINDLO_GTK_ENTRY_PEER="${CMAKE_CURRENT_SOURCE_DIR}/gtk-entry-peer.py")

foreach(test HotKeyX11Tests PasteX11Tests)
    add_dependencies(${test} HotKeyPastePeer)
    target_compile_definitions(${test} PRIVATE
        BRINDLO_HOTKEY_PASTE_PEER="$<TARGET_FILE:HotKeyPastePeer>")
endforeach()

brindlo_test(X11KeyMappingTests
    SOURCES
        X11KeyMappingTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain)
