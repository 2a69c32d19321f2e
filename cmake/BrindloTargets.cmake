# Shared helpers for the project's targets: one place for warnings and test registration.

function(brindlo_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# brindlo_library(NAME SOURCES ... DEPENDS ... [PRIVATE_DEPENDS ...])
# DEPENDS are the modules and libraries the headers build on; PRIVATE_DEPENDS only the sources.
function(brindlo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Sources)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    brindlo_warnings(${name})
endfunction()

# brindlo_test(NAME SOURCES ... DEPENDS ... [X11])
# X11 tests run inside their own Xvfb session with a window manager and a throwaway home.
function(brindlo_test name)
    cmake_parse_arguments(ARG "X11" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
    brindlo_warnings(${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(ARG_X11)
        add_test(NAME ${name}
                 COMMAND ${PROJECT_SOURCE_DIR}/Tests/Support/x11-session $<TARGET_FILE:${name}>)
        # The test, its X server, its window manager and its peers: two processors' worth, so
        # that a parallel run does not starve the timing of real X clients.
        set_tests_properties(${name} PROPERTIES LABELS x11 TIMEOUT ${ARG_TIMEOUT} PROCESSORS 2)
    else()
        add_test(NAME ${name}
                 COMMAND ${PROJECT_SOURCE_DIR}/Tests/Support/isolated-home $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
endfunction()

# brindlo_benchmark(NAME SOURCES ... DEPENDS ...)
function(brindlo_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
    brindlo_warnings(${name})
endfunction()

# brindlo_fuzzer(NAME SOURCES ... DEPENDS ...): a libFuzzer target, run briefly by scripts/test.
function(brindlo_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    brindlo_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY BRINDLO_FUZZERS ${name})
endfunction()
