# The temporary folder of a test run (TMPDIR of every test, in the build
# folder): made empty before the first test, and checked after the last one,
# which fails when any test left anything there.
#
#   cmake -DDIR=<folder> -DMODE=fresh|check -P TmpDir.cmake
cmake_minimum_required(VERSION 3.25)

if(MODE STREQUAL "fresh")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE left RELATIVE "${DIR}" LIST_DIRECTORIES true "${DIR}/*")
  list(SORT left)
  if(left)
    # What is left stays for a look; the next run starts afresh.
    list(LENGTH left count)
    list(SUBLIST left 0 20 shown)
    string(REPLACE ";" "\n  " shown "${shown}")
    message(FATAL_ERROR "the tests left ${count} entries in ${DIR}:\n  ${shown}")
  endif()
  message(STATUS "nothing left in ${DIR}")
else()
  message(FATAL_ERROR "usage: cmake -DDIR=<folder> -DMODE=fresh|check -P TmpDir.cmake")
endif()
