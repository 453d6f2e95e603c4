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

# Test programs are mostly GoogleTest macro expansions: optimising them
# costs build time and buys nothing (the code under test keeps its flags).
# Measured with -ftime-report on the slowest test units, -O0 takes 8 to 22 %
# off a unit against -O1 (the optimiser's share of the dialog-model tests is
# large, that of the live tests small); line tables (-g1) cost nothing that
# could be measured, so failures still point at lines.
function(zarq_test_build_flags target)
  if(CMAKE_BUILD_TYPE MATCHES "RelWithDebInfo|Release")
    target_compile_options(${target} PRIVATE -O0 -g1)
  endif()
  # With ZARQ_UNITY_TESTS a batch of units is one compiler run: the headers
  # they share are read once. GCC takes the batched units for headers and
  # warns that a test class derives from a fixture of the unit's anonymous
  # namespace; each unit is still compiled once, in one batch, so no type is
  # seen twice and the warning does not hold there.
  if(ZARQ_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZARQ_UNITY_TESTS_BATCH})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Precompiled headers: the standard, Qt and GoogleTest headers that nearly
# every unit of a test program includes are parsed once for all the test
# programs of a kind (with Qt widgets or without). The Qt libraries go
# without: their units include few of these headers, and loading the
# precompiled ones cost them more than it saved. A unit still includes what
# it uses: `make tidy` reads the units without them.
set(ZARQ_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
set(ZARQ_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QMdiArea>
  <QMdiSubWindow> <QMenu> <QPainter> <QPointer> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
set(ZARQ_PCH_GTEST <gtest/gtest.h>)

# zarq_test_pch(<target> [QT])
# The test programs' precompiled headers, made once per kind by a target of
# their own with only the defines that every program of the kind has: GCC
# uses a precompiled header only where each define it was made with has the
# same value (-Winvalid-pch makes a mismatch fail the build).
function(zarq_test_pch target)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  set(kind plain)
  set(headers ${ZARQ_PCH_STD} ${ZARQ_PCH_GTEST})
  if(ARG_QT)
    set(kind qt)
    # Not <QTest>: it reads a define whose value is each program's own.
    list(APPEND headers ${ZARQ_PCH_QT})
  endif()
  set(host zarq_pch_tests_${kind})
  if(NOT TARGET ${host})
    set(source ${PROJECT_BINARY_DIR}/pch/${host}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The unit that the test programs' precompiled headers are made for.\n")
    add_library(${host} OBJECT ${source})
    # Compiled as the programs are: position-independent executables.
    set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${host} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    target_link_libraries(${host} PRIVATE GTest::gtest)
    if(ARG_QT)
      target_link_libraries(${host} PRIVATE Qt6::Widgets)
      target_compile_definitions(${host} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
    endif()
    zarq_warnings(${host})
    zarq_test_build_flags(${host})
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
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

# zarq_register_tests(<target> [SUITES] [CASES suites...] [LABEL label] [PROPERTIES name value...])
# A test program as one CTest entry named after it, all its cases in one
# process. With SUITES (slow programs, and those whose suites start real
# peers: the simulator, the SOCKS5 proxy) one entry per GoogleTest suite
# instead, <target>.<Suite>, so that the suites run side by side; they are
# listed from the program when CTest starts (cmake/TestSuites.cmake). The
# suites named after CASES (long cases) get one entry per case instead,
# <target>.<Suite>.<Case>. Each property takes one value.
set(ZARQ_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
function(zarq_register_tests target)
  cmake_parse_arguments(ARG "SUITES" "LABEL" "PROPERTIES;CASES" ${ARGN})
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
set(ZARQ_CASE_SUITES [==[${ARG_CASES}]==])
include([==[${ZARQ_CMAKE_DIR}/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# zarq_tests(<folder> [QT] [SUITES] [CASES suites...] [DEPS targets...] [LABEL label])
# One test program per folder, named <folder>_tests, from every .cpp in the
# calling directory, registered as zarq_register_tests() says. Qt test
# programs start a QApplication on the offscreen platform through our own main.
function(zarq_tests folder)
  cmake_parse_arguments(ARG "QT;SUITES" "LABEL" "DEPS;CASES" ${ARGN})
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
  if(ARG_QT)
    zarq_test_pch(${target} QT)
  else()
    zarq_test_pch(${target})
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
    if(ARG_QT)
      set(ARG_LABEL gui)
    endif()
  endif()
  set(suites)
  if(ARG_SUITES)
    set(suites SUITES CASES ${ARG_CASES})
  endif()
  zarq_register_tests(${target} ${suites} LABEL ${ARG_LABEL} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
