# Runs one screens program (make screens) with its caption check on, in one
# language, into a folder of its own under the run's temporary folder that
# goes when it ends:
#   cmake -DPROGRAM=<program> -DLANGUAGE=ru|en -P ScreensCaptions.cmake
# Fails when the program does, or when a window it saves shows a standard
# caption (OK, Cancel, Help...) in the other language.
if(NOT PROGRAM OR NOT LANGUAGE)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<program> -DLANGUAGE=ru|en -P ScreensCaptions.cmake")
endif()
set(base "$ENV{TMPDIR}")
if(NOT base)
  set(base "/tmp")
endif()
get_filename_component(name "${PROGRAM}" NAME)
string(RANDOM LENGTH 10 suffix)
set(dir "${base}/screens-${name}-${LANGUAGE}-${suffix}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ZARQ_SCREENS_CHECK=1 ZARQ_SCREENS_LANGUAGE=${LANGUAGE}
          "${PROGRAM}" "${dir}"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors
  OUTPUT_QUIET)
file(REMOVE_RECURSE "${dir}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name} (${LANGUAGE}) ended with ${status}:\n${errors}")
endif()
