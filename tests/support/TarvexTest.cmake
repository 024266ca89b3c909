# tarvex_add_test(<name> <source>...): a GoogleTest executable on the shared test support,
# each of its tests registered with CTest.
include(GoogleTest)

set(_tarvex_test_env "QT_QPA_PLATFORM=offscreen")
if(TARVEX_SANITIZE MATCHES "thread")
    # Only Qt's own libraries are suppressed; see the file.
    list(APPEND _tarvex_test_env
         "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/tools/tsan.supp")
elseif(TARVEX_SANITIZE MATCHES "address")
    list(APPEND _tarvex_test_env "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1"
         "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp")
endif()
set(TARVEX_TEST_ENVIRONMENT "${_tarvex_test_env}" CACHE INTERNAL "environment of every test")

function(tarvex_add_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvex_test_support)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${TARVEX_TEST_ENVIRONMENT}" TIMEOUT 300)
endfunction()
