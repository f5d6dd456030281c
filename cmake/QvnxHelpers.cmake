# qvnx_add_layer(NAME SOURCES... [DEPS ...]): one static library per platform layer or shared folder.
function(qvnx_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${QVNX_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# qvnx_add_tests(NAME SOURCES... DEPS ... [LABELS ...] [PROPERTIES ...]): one GoogleTest program.
# Tests are listed when ctest runs (PRE_TEST), so building never runs a test program. When
# QVNX_TEST_PROGRAMS names programs, any other is left out (no target): code that refers to a test
# program checks if(TARGET ...).
function(qvnx_add_tests name)
  if(NOT QVNX_TESTS)
    return()
  endif()
  if(QVNX_TEST_PROGRAMS AND NOT name IN_LIST QVNX_TEST_PROGRAMS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QVNX_SOURCE_ROOT="${QVNX_SOURCE_ROOT}"
                             QVNX_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# qvnx_glob_tests(PREFIX DIR DEPS...): the tests of one folder. DIR/*_test.cpp become the program
# PREFIX_tests; files named *_ldap_test.cpp (they start a private slapd) become PREFIX_ldap_tests with
# the ctest label "ldap"; files named *_peer_test.cpp (they start another real test peer) become
# PREFIX_peer_tests with the label "peer".
function(qvnx_glob_tests prefix dir)
  if(NOT QVNX_TESTS)
    return()
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set(plain ${all})
  list(FILTER plain EXCLUDE REGEX "_(ldap|peer)_test\\.cpp$")
  set(ldap ${all})
  list(FILTER ldap INCLUDE REGEX "_ldap_test\\.cpp$")
  set(peer ${all})
  list(FILTER peer INCLUDE REGEX "_peer_test\\.cpp$")
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  if(plain)
    qvnx_add_tests(${prefix}_tests SOURCES ${plain} ${helpers} DEPS ${ARGN} qvnx_testsupport)
  endif()
  if(ldap)
    qvnx_add_tests(${prefix}_ldap_tests SOURCES ${ldap} ${helpers} DEPS ${ARGN} qvnx_testsupport LABELS ldap)
  endif()
  if(peer)
    qvnx_add_tests(${prefix}_peer_tests SOURCES ${peer} ${helpers} DEPS ${ARGN} qvnx_testsupport LABELS peer)
  endif()
endfunction()
