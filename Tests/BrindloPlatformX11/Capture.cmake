# Clipboard capture on X11: the pasteboard and the workspace against real X clients.
# CapturePeer plays the other application: a clipboard owner (answering, silent, or silent on
# data only) or a window.
add_executable(CapturePeer CapturePeer.cpp)
target_link_libraries(CapturePeer PRIVATE Qt6::Widgets)
brindlo_warnings(CapturePeer)
# SelectionPeer is an owner on raw xcb: late, slow, huge or changing hands during a request.
add_executable(SelectionPeer SelectionPeer.cpp)
target_link_libraries(SelectionPeer PRIVATE PkgConfig::XCB)
brindlo_warnings(SelectionPeer)

brindlo_test(X11PasteboardTests X11 TIMEOUT 600
    SOURCES
        X11PasteboardTests.cpp
        CaptureX11Support.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloGuiTestMain)


# Mapping, published data and desktop entries need no display.
brindlo_test(X11MimeMappingTests
    SOURCES
        X11MimeMappingTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain)

brindlo_test(DesktopEntryTests
    SOURCES
        DesktopEntryTests.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloCoreTestMain)

brindlo_test(X11WorkspaceTests X11 TIMEOUT 600
    SOURCES
        X11WorkspaceTests.cpp
        CaptureX11Support.cpp
    DEPENDS
        BrindloPlatformX11
        BrindloGuiTestMain)

foreach(test X11PasteboardTests X11WorkspaceTests)
    add_dependencies(${test} CapturePeer SelectionPeer)
    target_compile_definitions(${test} PRIVATE BRINDLO_CAPTURE_PEER="$<TARGET_FILE:CapturePeer>"
        BRINDLO_SELECTION_PEER="$<TARGET_FILE:SelectionPeer>")
endforeach()

# The whole road of a copy, once the capture and store modules are there.
if(TARGET BrindloClipboard AND TARGET BrindloStore)
    brindlo_test(X11CaptureTests X11 TIMEOUT 600
        SOURCES
            X11CaptureTests.cpp
            CaptureX11Support.cpp
        DEPENDS
            BrindloClipboard
            BrindloStore
            BrindloPlatformX11
            BrindloGuiTestMain)
    add_dependencies(X11CaptureTests CapturePeer SelectionPeer)
    target_compile_definitions(X11CaptureTests PRIVATE
        BRINDLO_GTK_COPY_PEER="${CMAKE_CURRENT_SOURCE_DIR}/gtk-copy-peer.py"
        BRINDLO_GTK_RECLAIM_PEER="${CMAKE_CURRENT_SOURCE_DIR}/gtk-reclaim-peer.py"
        BRINDLO_CAPTURE_PEER="$<TARGET_FILE:CapturePeer>"
        BRINDLO_SELECTION_PEER="$<TARGET_FILE:SelectionPeer>")
endif()
