# Refuses an include that climbs out of the including file's folder ("../"; see
# qvnx_check_relative_includes in QvnxHelpers.cmake). Included when configuring, with the files in
# QVNX_CHECK_FILES; run as a build step (cmake -P) with QVNX_CHECK_LIST naming a file that lists them,
# one a line.
if(DEFINED QVNX_CHECK_LIST)
  file(STRINGS ${QVNX_CHECK_LIST} QVNX_CHECK_FILES)
endif()
foreach(f IN LISTS QVNX_CHECK_FILES)
  if(NOT EXISTS ${f})
    continue()
  endif()
  file(STRINGS ${f} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  if(climbing)
    list(GET climbing 0 first)
    message(FATAL_ERROR "${f}: ${first}: include paths start at the source root, never with \"..\" "
                        "(cmake/QvnxHelpers.cmake)")
  endif()
endforeach()
