# postsw_add_test(NAME SOURCES... LIBS...): one Qt Test executable per tested unit, run by ctest.
# It links Qt Test and LIBS only, so a test of a pure module links no widgets or programs.
function(postsw_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE Qt6::Test postsw_warnings ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # A postsw.ini of the user who runs the tests would change what they find.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/no-config"
        TIMEOUT 300)
endfunction()
