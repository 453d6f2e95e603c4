# Read by CTest when it starts (a test include file of the build tree): the
# CTest entries of a test program run one entry per GoogleTest suite. The
# suites are listed from the program itself, again whenever the program was
# built anew, so a new suite or test file needs no change in CMake. Listing
# makes no folder (the programs' mains see --gtest_list_tests).
#
# Set by the file that includes this one (written at configure time):
#   ZARQ_PROGRAM     the test program
#   ZARQ_PREFIX      the entries' name before ".<Suite>"
#   ZARQ_SUITE_LIST  where the listed suites are kept between runs
#   ZARQ_PROPERTIES  the set_tests_properties() text of every entry
#   ZARQ_CASE_SUITES the suites whose cases are entries of their own
#                    (<prefix>.<Suite>.<Case>): long cases that would
#                    otherwise run one after another

if(NOT EXISTS "${ZARQ_PROGRAM}")
  # Not built: one entry that fails and says so.
  add_test("${ZARQ_PREFIX}" "${ZARQ_PROGRAM}")
  return()
endif()

set(split "")
if(EXISTS "${ZARQ_SUITE_LIST}")
  include("${ZARQ_SUITE_LIST}")
endif()
if(NOT EXISTS "${ZARQ_SUITE_LIST}" OR "${ZARQ_PROGRAM}" IS_NEWER_THAN "${ZARQ_SUITE_LIST}"
   OR NOT split STREQUAL "${ZARQ_CASE_SUITES}")
  execute_process(COMMAND "${ZARQ_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed
    TIMEOUT 120)
  if(NOT listed EQUAL 0)
    # One entry that fails the way the listing did.
    message(WARNING "${ZARQ_PROGRAM} --gtest_list_tests: ${listed}\n${listing_errors}")
    add_test("${ZARQ_PREFIX}" "${ZARQ_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  # Suite lines start in the first column ("Suite." or "Prefix/Suite.",
  # perhaps followed by "  # TypeParam = ..."); their cases are indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # (list(FIND), not IN_LIST: CTest reads this file under the old policies.)
  set(suites "")
  set(by_case -1)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      list(FIND ZARQ_CASE_SUITES "${suite}" by_case)
      if(by_case EQUAL -1)
        list(APPEND suites "${suite}")
      endif()
    elseif(NOT by_case EQUAL -1 AND line MATCHES "^  ([^ #]+)")
      list(APPEND suites "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  # Written aside and renamed, so that a CTest started beside this one reads
  # the old list or the new one, never half of one.
  string(RANDOM LENGTH 8 tag)
  file(WRITE "${ZARQ_SUITE_LIST}.${tag}" "set(suites [==[${suites}]==])\nset(split [==[${ZARQ_CASE_SUITES}]==])\n")
  file(RENAME "${ZARQ_SUITE_LIST}.${tag}" "${ZARQ_SUITE_LIST}")
endif()

include("${ZARQ_SUITE_LIST}")
foreach(suite IN LISTS suites)
  # A suite runs all its cases; a "Suite.Case" entry runs its one case.
  set(filter "${suite}.*")
  if(suite MATCHES "\\.")
    set(filter "${suite}")
  endif()
  add_test("${ZARQ_PREFIX}.${suite}" "${ZARQ_PROGRAM}" "--gtest_filter=${filter}")
  cmake_language(EVAL CODE "set_tests_properties([==[${ZARQ_PREFIX}.${suite}]==] PROPERTIES ${ZARQ_PROPERTIES})")
endforeach()
