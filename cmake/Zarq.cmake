# Helpers shared by every folder of the tree.

# Warnings that hold on our own code (never on third-party headers).
function(zarq_warnings target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 reports overlapping copies inside std::string that cannot happen
  # (its bug 105329) at -O3 and under the sanitizers. Only those GCC builds
  # get the option, so the compile commands that clang-tidy reads (the
  # default build's) never carry an option that clang does not know; where
  # the default build meets the bug, the code is written around it.
  set(gcc12 $<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>)
  set(o3_or_sanitized $<OR:$<BOOL:${ZARQ_SANITIZE}>,$<CONFIG:Release>>)
  target_compile_options(${target} PRIVATE $<$<AND:${gcc12},${o3_or_sanitized}>:-Wno-restrict>)
endfunction()

# Test programs are mostly GoogleTest macro expansions: optimising them hard
# costs build time and buys nothing (the code under test keeps its flags).
function(zarq_test_build_flags target)
  if(CMAKE_BUILD_TYPE MATCHES "RelWithDebInfo|Release")
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
endfunction()

# zarq_library(<name> [QT] [DEPS targets...])
# One library per folder, built from every .cpp in it. A folder without
# sources yet is an interface library so that dependents link already.
# Without QT the library gets no Qt include path at all, so a stray Qt
# include fails to build.
function(zarq_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;QT_COMPONENTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target zarq_${name})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    zarq_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_QT)
    set(comps Core ${ARG_QT_COMPONENTS})
    foreach(c IN LISTS comps)
      if(srcs)
        target_link_libraries(${target} PUBLIC Qt6::${c})
      else()
        target_link_libraries(${target} INTERFACE Qt6::${c})
      endif()
    endforeach()
    if(srcs)
      target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  endif()
  add_library(zarq::${name} ALIAS ${target})
endfunction()

# Every test runs with TMPDIR in the build folder, so that what a crashed or
# timed-out test leaves stays there (and `make clean` removes it), and
# belongs to the fixture whose cleanup case fails when anything is left
# there (tests/CMakeLists.txt). ENVIRONMENT_MODIFICATION leaves each test's
# own ENVIRONMENT alone.
set(ZARQ_TEST_TMPDIR ${CMAKE_BINARY_DIR}/tmp)
set(ZARQ_TEST_PROPERTIES
  ENVIRONMENT_MODIFICATION "TMPDIR=set:${ZARQ_TEST_TMPDIR}"
  FIXTURES_REQUIRED zarq.tmpdir)

# zarq_add_test(NAME <name> COMMAND <command...> [LABEL label])
# A test that is one command, with the run's properties.
function(zarq_add_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "COMMAND" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL} ${ZARQ_TEST_PROPERTIES})
endfunction()

# zarq_register_tests(<target> [SUITES] [LABEL label] [PROPERTIES name value...])
# A test program as one CTest entry named after it, all its cases in one
# process. With SUITES (slow programs, and those whose suites start real
# peers: the simulator, the SOCKS5 proxy) one entry per GoogleTest suite
# instead, <target>.<Suite>, so that the suites run side by side; they are
# listed from the program when CTest starts (cmake/TestSuites.cmake). Each
# property takes one value.
set(ZARQ_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
function(zarq_register_tests target)
  cmake_parse_arguments(ARG "SUITES" "LABEL" "PROPERTIES" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  set(props LABELS ${ARG_LABEL} ${ZARQ_TEST_PROPERTIES} ${ARG_PROPERTIES})
  if(NOT ARG_SUITES)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ${props})
    return()
  endif()
  # The properties as set_tests_properties() text, each value one argument.
  set(text "")
  while(props)
    list(POP_FRONT props name value)
    string(APPEND text " ${name} [==[${value}]==]")
  endwhile()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(ZARQ_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(ZARQ_PREFIX [==[${target}]==])
set(ZARQ_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(ZARQ_PROPERTIES [===[${text}]===])
include([==[${ZARQ_CMAKE_DIR}/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# zarq_tests(<folder> [QT] [SUITES] [DEPS targets...] [LABEL label])
# One test program per folder, named <folder>_tests, from every .cpp in the
# calling directory, registered as zarq_register_tests() says. Qt test
# programs start a QApplication on the offscreen platform through our own main.
function(zarq_tests folder)
  cmake_parse_arguments(ARG "QT;SUITES" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zarq_test_support GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${target} PRIVATE zarq_qt_test_main)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${target} PRIVATE zarq_test_main)
  endif()
  target_compile_definitions(${target} PRIVATE ZARQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  zarq_warnings(${target})
  zarq_test_build_flags(${target})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
    if(ARG_QT)
      set(ARG_LABEL gui)
    endif()
  endif()
  set(suites)
  if(ARG_SUITES)
    set(suites SUITES)
  endif()
  zarq_register_tests(${target} ${suites} LABEL ${ARG_LABEL} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
