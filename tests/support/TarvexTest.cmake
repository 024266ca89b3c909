# tarvex_add_test(<name> <source>...): a GoogleTest executable on the shared test support,
# each of its tests registered with CTest. The sanitizers' options come built into the
# executable (tarvex_sanitizer_defaults), not from the environment.
include(GoogleTest)

function(tarvex_add_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvex_test_support)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
