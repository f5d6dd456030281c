# Layering the compiler enforces. Includes are written from the source root ("platform/base/files.h",
# "common/device/pin_list.h"), but the source root is on no target's include path: each library has an
# include root of its own in the build tree, ${CMAKE_BINARY_DIR}/include/<target>/, holding a link
# <folder> -> the source folder for each folder it owns, and publishes that root. A target therefore
# sees its own headers and those of the libraries it links, and an include of a folder it does not link
# fails to compile ("No such file or directory"), not only to link.
#
# qvnx_include_root(TARGET [SCOPE PUBLIC|PRIVATE|INTERFACE] [FOLDERS folder...]): gives TARGET its
# include root with the FOLDERS (absolute, or relative to the current source folder; default: the
# current source folder; a folder of generated headers in the build tree is published under its path
# there, so "QVNXGateway/x/y.h" may name ${CMAKE_BINARY_DIR}/QVNXGateway/x/y.h). SCOPE defaults to
# PRIVATE for programs, INTERFACE for interface libraries and PUBLIC otherwise.
function(qvnx_include_root target)
  cmake_parse_arguments(ARG "" "SCOPE" "FOLDERS" ${ARGN})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_SCOPE)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(ARG_SCOPE PRIVATE)
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      set(ARG_SCOPE INTERFACE)
    else()
      set(ARG_SCOPE PUBLIC)
    endif()
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS ARG_FOLDERS)
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    # A folder of generated files is published under its path in the build tree.
    file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${folder})
    if(rel STREQUAL "" OR rel MATCHES "^\\.\\.")
      file(RELATIVE_PATH rel ${QVNX_SOURCE_ROOT} ${folder})
    endif()
    if(rel STREQUAL "" OR rel MATCHES "^\\.\\.")
      message(FATAL_ERROR "qvnx_include_root(${target}): ${folder} is below neither the source nor the build root")
    endif()
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${rel} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${ARG_SCOPE} ${root})
endfunction()

# qvnx_check_include_roots(): fails the configuration when a target has the source root itself on its
# include path (which would let it reach every folder). Called once all folders are read.
function(qvnx_check_include_roots dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    foreach(prop IN ITEMS INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${t} ${prop})
      if(dirs AND "${QVNX_SOURCE_ROOT}" IN_LIST dirs)
        message(FATAL_ERROR "${t} has the source root on its include path: give it an include root "
                            "of its own with qvnx_include_root (cmake/QvnxHelpers.cmake)")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qvnx_check_include_roots(${sub})
  endforeach()
endfunction()

# qvnx_check_relative_includes(dir...): fails the configuration when a source or header below the
# folders includes a path that climbs out of its own folder ("../"): the compiler looks beside the
# including file first, so such an include would reach a folder the target does not link.
function(qvnx_check_relative_includes)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp ${dir}/*.cc)
    list(APPEND files ${found})
  endforeach()
  foreach(f IN LISTS files)
    file(STRINGS ${f} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    if(climbing)
      list(GET climbing 0 first)
      message(FATAL_ERROR "${f}: ${first}: include paths start at the source root, never with \"..\" "
                          "(cmake/QvnxHelpers.cmake)")
    endif()
  endforeach()
endfunction()

# qvnx_add_layer(NAME SOURCES... [DEPS ...] [FOLDERS folder...]): one static library per platform layer
# or shared folder, with the include root of its FOLDERS (default: the current source folder). DEPS are
# the libraries whose headers and code it uses.
function(qvnx_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;FOLDERS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qvnx_include_root(${name} FOLDERS ${ARG_FOLDERS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# The test framework and the standard headers every test file reads, precompiled once per build folder
# (QVNX_TEST_PCH, default ON) by the small program qvnx_test_pch and reused by every test program: most
# of a test file's compile time went into parsing them. ccache keeps caching these files when told to
# accept precompiled headers (its sloppiness, set for these targets only).
option(QVNX_TEST_PCH "Precompile the test framework and standard headers once for all test programs" ON)
set(QVNX_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <condition_variable>
    <cstdint> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <thread> <vector>)
# The test files' own code is not optimised (QVNX_TEST_OPTIMIZE, default -O0): their assertion macros
# take the optimiser, above all with the sanitizers, about half their compile time, and they run briefly.
# The code under test keeps the build type's flags.
set(QVNX_TEST_OPTIMIZE "-O0" CACHE STRING "Optimisation option of the test programs' own files")
# Compile settings every test target shares (the precompiled header is only used with the same ones).
function(qvnx_test_target_settings name)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE QVNX_SOURCE_ROOT="${QVNX_SOURCE_ROOT}"
                             QVNX_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  # The programs and their helper objects alike, with or without Qt (whose code must be built with it):
  # -fPIC, and not CMake's -fPIE for programs.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIC ${QVNX_TEST_OPTIMIZE})
  if(NOT QVNX_TEST_PCH)
    return()
  endif()
  if(name STREQUAL "qvnx_test_pch")
    target_precompile_headers(${name} PRIVATE ${QVNX_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${name} REUSE_FROM qvnx_test_pch)
  endif()
  if(CCACHE_PROGRAM)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()
# The program that holds the shared precompiled header; called once, before the folders add their tests.
function(qvnx_add_test_pch)
  if(NOT QVNX_TESTS OR NOT QVNX_TEST_PCH)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/qvnx_test_pch.cpp "int main() { return 0; }\n")
  add_executable(qvnx_test_pch ${CMAKE_BINARY_DIR}/qvnx_test_pch.cpp)
  qvnx_test_target_settings(qvnx_test_pch)
endfunction()

# qvnx_add_tests(NAME SOURCES... DEPS ... [LABELS ...] [TIMEOUT s] [COST n]): one GoogleTest program.
# COST: ctest starts tests of a higher cost first, so that long tests do not run alone at the end.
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
  cmake_parse_arguments(ARG "" "TIMEOUT;COST" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The program sees the folders of its own files; all else through the libraries it links.
  set(folders)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(folder ${src} DIRECTORY)
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  qvnx_include_root(${name} FOLDERS ${folders})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main)
  qvnx_test_target_settings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The connector programs the tests start and stop end after a short final pause instead of 8 s.
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT QVNX_FINAL_PAUSE_MS=100)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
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
  # The folder's helper files are compiled once for all its programs (built only when one of them is).
  set(deps ${ARGN} qvnx_testsupport)
  if(helpers)
    add_library(${prefix}_test_helpers OBJECT EXCLUDE_FROM_ALL ${helpers})
    qvnx_include_root(${prefix}_test_helpers FOLDERS ${dir})
    target_link_libraries(${prefix}_test_helpers PUBLIC ${deps})
    qvnx_test_target_settings(${prefix}_test_helpers)
    list(APPEND deps ${prefix}_test_helpers)
  endif()
  if(plain)
    qvnx_add_tests(${prefix}_tests SOURCES ${plain} DEPS ${deps})
  endif()
  if(ldap)
    qvnx_add_tests(${prefix}_ldap_tests SOURCES ${ldap} DEPS ${deps} LABELS ldap)
  endif()
  if(peer)
    qvnx_add_tests(${prefix}_peer_tests SOURCES ${peer} DEPS ${deps} LABELS peer)
  endif()
endfunction()

# qvnx_add_snapin(NAME [SOURCE_DIRS dir...] [DEPS ...]): a snap-in library over the shared snap-in frame
# (common/snapin) and the DEPS it uses. NAME_core is a static
# library of the folder's *.cpp (and those of the SOURCE_DIRS below it) but plugin_exports.cpp, tested
# in-process; the plugin libNAME.so is plugin_exports.cpp over it and exports only the four in-process
# server functions (everything else is hidden, so the console's and the plugin's copies of the shared code
# never mix).
function(qvnx_add_snapin name)
  cmake_parse_arguments(ARG "" "" "SOURCE_DIRS;DEPS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARG_SOURCE_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/plugin_exports.cpp)
  add_library(${name}_core STATIC ${sources})
  qvnx_include_root(${name}_core)
  target_link_libraries(${name}_core PUBLIC ${ARG_DEPS} qvnx_common_snapin qvnx_platform qvnx_console_runtime
                        ${CMAKE_DL_LIBS})
  set_target_properties(${name}_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/plugin_exports.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                           OUTPUT_NAME ${name} PREFIX lib)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
endfunction()
