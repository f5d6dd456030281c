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

# qvnx_add_snapin(NAME [SOURCE_DIRS dir...] [DEPS ...]): a snap-in library. NAME_core is a static
# library of the folder's *.cpp (and those of the SOURCE_DIRS below it) but exports.cpp, tested
# in-process; the plugin libNAME.so is exports.cpp over it and exports only the four in-process server
# functions (everything else is hidden, so the console's and the plugin's copies of the shared code
# never mix).
function(qvnx_add_snapin name)
  cmake_parse_arguments(ARG "" "" "SOURCE_DIRS;DEPS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARG_SOURCE_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/exports.cpp)
  add_library(${name}_core STATIC ${sources})
  target_include_directories(${name}_core PUBLIC ${QVNX_SOURCE_ROOT})
  target_link_libraries(${name}_core PUBLIC ${ARG_DEPS} qvnx_common qvnx_platform qvnx_console_runtime
                        ${CMAKE_DL_LIBS})
  set_target_properties(${name}_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/exports.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                           OUTPUT_NAME ${name} PREFIX lib)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
endfunction()
