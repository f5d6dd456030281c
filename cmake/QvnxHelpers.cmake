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
  set(rel_folders)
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
    list(APPEND rel_folders ${rel})
  endforeach()
  target_include_directories(${target} ${ARG_SCOPE} ${root})
  set_property(TARGET ${target} APPEND PROPERTY QVNX_FOLDERS ${rel_folders})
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

# qvnx_check_relative_includes(dir...): refuses a source or header below the folders that includes a
# path climbing out of its own folder ("../"): the compiler looks beside the including file first, so such
# an include would reach a folder the target does not link. Checked when configuring, and again in every
# build in which a file below the folders changed (the target qvnx_relative_includes, which every
# compiled target waits for): cmake/check_relative_includes.cmake.
function(qvnx_check_relative_includes)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp ${dir}/*.cc)
    list(APPEND files ${found})
  endforeach()
  set(QVNX_CHECK_FILES ${files})
  include(${QVNX_HELPERS_DIR}/check_relative_includes.cmake)
  list(JOIN files "\n" listed)
  file(WRITE ${CMAKE_BINARY_DIR}/relative_includes.files "${listed}\n")
  set(stamp ${CMAKE_BINARY_DIR}/relative_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DQVNX_CHECK_LIST=${CMAKE_BINARY_DIR}/relative_includes.files
            -P ${QVNX_HELPERS_DIR}/check_relative_includes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${QVNX_HELPERS_DIR}/check_relative_includes.cmake
    COMMENT "Checking that no include climbs out of its folder" VERBATIM)
  add_custom_target(qvnx_relative_includes DEPENDS ${stamp})
  qvnx_wait_for_check(${CMAKE_SOURCE_DIR})
endfunction()

# Every compiled target below `dir` waits for qvnx_relative_includes.
function(qvnx_wait_for_check dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      add_dependencies(${t} qvnx_relative_includes)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qvnx_wait_for_check(${sub})
  endforeach()
endfunction()

# qvnx_add_layer(NAME SOURCES... [DEPS ...] [FOLDERS folder...]): one static library per platform layer
# or shared folder, with the include root of its FOLDERS (default: the current source folder). DEPS are
# the libraries whose headers and code it uses. A dependency is linked PRIVATE, so what links the layer
# does not see its headers, unless one of the layer's own headers (*.h directly in its FOLDERS) includes
# a header of the dependency's own folders (or one that no named dependency owns and this one passes on
# in turn): then it is linked PUBLIC. Outside libraries (no include root of ours) are linked PUBLIC. Which is which is decided once
# every folder is read (qvnx_link_layers), since a dependency may be defined after the layer.
function(qvnx_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;FOLDERS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qvnx_include_root(${name} FOLDERS ${ARG_FOLDERS})
  target_link_libraries(${name} PUBLIC Threads::Threads)
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(headers)
  foreach(folder IN LISTS ARG_FOLDERS)
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB found ${folder}/*.h)
    list(APPEND headers ${found})
  endforeach()
  # Outside libraries now (their imported targets are seen only in the folder that found them).
  set(ours)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^qvnx")
      list(APPEND ours ${dep})
    else()
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES QVNX_LAYER_DEPS "${ours}" QVNX_LAYER_HEADERS "${headers}")
  set_property(GLOBAL APPEND PROPERTY QVNX_LAYERS ${name})
endfunction()

# qvnx_sees_below(TARGET...): TARGET (a test program, its helpers, a fuzz library) sees the headers of
# everything it links, however deep (a layer's private dependencies too): tests reach below the area
# they test. Linked once every folder is read (qvnx_link_layers).
function(qvnx_sees_below)
  set_property(GLOBAL APPEND PROPERTY QVNX_SEES_BELOW ${ARGN})
endfunction()

# The folders whose headers a target publishes to what links it: its own and those of the libraries it
# links PUBLIC, however deep (layers are linked first). Result in QVNX_PUBLISHED of the target.
function(qvnx_published_folders target out)
  get_target_property(done ${target} QVNX_PUBLISHED_DONE)
  if(done)
    get_target_property(published ${target} QVNX_PUBLISHED)
    set(${out} ${published} PARENT_SCOPE)
    return()
  endif()
  get_property(layers GLOBAL PROPERTY QVNX_LAYERS)
  if(target IN_LIST layers)
    qvnx_link_layer(${target})
  endif()
  get_target_property(published ${target} QVNX_FOLDERS)
  if(NOT published)
    set(published)
  endif()
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS links)
    if(TARGET ${lib} AND NOT lib MATCHES "::")
      qvnx_published_folders(${lib} more)
      list(APPEND published ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES published)
  set_target_properties(${target} PROPERTIES QVNX_PUBLISHED "${published}" QVNX_PUBLISHED_DONE TRUE)
  set(${out} ${published} PARENT_SCOPE)
endfunction()

# Whether PATH lies in one of the FOLDERS: TRUE or FALSE in OUT.
function(qvnx_path_in path folders out)
  foreach(folder IN LISTS folders)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Links one layer's dependencies: PUBLIC those whose own headers its headers include (or, for a header
# that none of them owns, those that publish it in turn), PRIVATE the others.
function(qvnx_link_layer name)
  get_target_property(linked ${name} QVNX_LAYER_LINKED)
  if(linked)
    return()
  endif()
  set_target_properties(${name} PROPERTIES QVNX_LAYER_LINKED TRUE)
  get_target_property(deps ${name} QVNX_LAYER_DEPS)
  get_target_property(headers ${name} QVNX_LAYER_HEADERS)
  get_target_property(mine ${name} QVNX_FOLDERS)
  set(included)
  foreach(h IN LISTS headers)
    file(STRINGS ${h} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" path "${line}")
      qvnx_path_in("${path}" "${mine}" own_header)
      if(NOT own_header)
        list(APPEND included ${path})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES included)
  set(public)
  foreach(path IN LISTS included)
    set(owners)
    foreach(dep IN LISTS deps)
      get_target_property(own ${dep} QVNX_FOLDERS)
      qvnx_path_in("${path}" "${own}" hit)
      if(hit)
        list(APPEND owners ${dep})
      endif()
    endforeach()
    if(NOT owners)
      foreach(dep IN LISTS deps)
        qvnx_published_folders(${dep} folders)
        qvnx_path_in("${path}" "${folders}" hit)
        if(hit)
          list(APPEND owners ${dep})
        endif()
      endforeach()
    endif()
    list(APPEND public ${owners})
  endforeach()
  foreach(dep IN LISTS deps)
    if(dep IN_LIST public)
      target_link_libraries(${name} PUBLIC ${dep})
    else()
      target_link_libraries(${name} PRIVATE ${dep})
    endif()
  endforeach()
endfunction()

# Every target that TARGET links, however deep, with the private dependencies of static libraries.
function(qvnx_all_linked target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    foreach(prop IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${t} ${prop})
      foreach(lib IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(TARGET ${lib} AND NOT lib IN_LIST seen)
          list(APPEND seen ${lib})
          list(APPEND todo ${lib})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Called once every folder is read: links the layers, then gives the targets of qvnx_sees_below the
# include roots of all they link.
function(qvnx_link_layers)
  get_property(layers GLOBAL PROPERTY QVNX_LAYERS)
  foreach(layer IN LISTS layers)
    qvnx_link_layer(${layer})
  endforeach()
  get_property(below GLOBAL PROPERTY QVNX_SEES_BELOW)
  foreach(t IN LISTS below)
    if(NOT TARGET ${t})
      continue()
    endif()
    qvnx_all_linked(${t} linked)
    foreach(lib IN LISTS linked)
      set(own)
      if(NOT lib MATCHES "::")
        get_target_property(own ${lib} QVNX_FOLDERS)
      endif()
      if(own)
        target_include_directories(${t} PRIVATE ${CMAKE_BINARY_DIR}/include/${lib})
      endif()
    endforeach()
  endforeach()
endfunction()
get_property(deferred GLOBAL PROPERTY QVNX_LINK_LAYERS_DEFERRED)
if(NOT deferred)
  set_property(GLOBAL PROPERTY QVNX_LINK_LAYERS_DEFERRED TRUE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qvnx_link_layers)
endif()
set(QVNX_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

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
  qvnx_sees_below(${name})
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
    qvnx_sees_below(${prefix}_test_helpers)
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
# (common/snapin), the console's interfaces and runtime (qvnx_console, qvnx_console_runtime) and the DEPS
# it uses: the shared topics and the platform layers it names, no others. NAME_core is a static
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
  target_link_libraries(${name}_core PUBLIC ${ARG_DEPS} qvnx_common_snapin qvnx_console qvnx_console_runtime
                        ${CMAKE_DL_LIBS})
  set_target_properties(${name}_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/plugin_exports.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                           OUTPUT_NAME ${name} PREFIX lib)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
endfunction()
