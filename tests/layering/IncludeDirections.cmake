# Which folder of the tree may include which. Fails when a file includes a
# folder its row does not name, when a Qt-free folder includes a Qt header,
# or when a folder with C or C++ sources has no row.
#
#   cmake -DROOT=<source tree> -P IncludeDirections.cmake
#
# A row is "<folder>: <what its files may include>". A folder always includes
# itself. An entry is a folder (a subfolder with a row of its own, such as
# platform/qt, is not part of its parent), one file (platform/CodePage.h),
# Qt (any Qt header) or * (anything). Includes of anything else (the C and
# C++ libraries, GoogleTest, OpenSSL, ...) are not checked.
cmake_minimum_required(VERSION 3.25)

# Layers include only downward.
set(qt_free_base "core platform")
set(qt_base "ui platform/qt net market core platform Qt")
# A feature's dialog models are Qt-free and include no other feature's; the
# security models sit on the connection's keys and letters (net).
set(model_base "market ${qt_free_base}")
# The folders of the desktop program include nothing of each other, except
# that the main window (shell/) opens the others' windows and dialogs; each
# includes its own dialog models.
set(allowed_includes
  "platform:"
  "platform/qt: platform Qt"
  "platform/token:"
  "core: platform"
  "market: ${qt_free_base} trade/trade.h"
  "net: market ${qt_free_base} platform/token/Idll.h"
  "orders/model: ${model_base}"
  "admin/model: ${model_base}"
  "documents/model: ${model_base}"
  "dbexport/model: ${model_base}"
  "security/model: net ${model_base}"
  "ui: platform/qt net market core platform Qt"
  "grids: ${qt_base}"
  "orders: orders/model ${qt_base}"
  "admin: admin/model ${qt_base}"
  "documents: documents/model ${qt_base}"
  "dbexport: dbexport/model ${qt_base}"
  "security: security/model ${qt_base}"
  "shell: grids orders orders/model admin admin/model documents documents/model dbexport dbexport/model security security/model ${qt_base} trade/trade.h trade/AreaNames.h trade/ServiceBell.h"
  "app: shell"
  "trade:"
  "sim: platform/CodePage.h"
  "tests: *"
  "bench: *"
  "fuzz: *")

# Top-level folders that hold no sources of ours.
set(not_sources "^(\\..*|build.*|cmake|scripts)$")

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P IncludeDirections.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(folders "")
foreach(row IN LISTS allowed_includes)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
  set(folder "${CMAKE_MATCH_1}")
  separate_arguments(entries UNIX_COMMAND "${CMAKE_MATCH_2}")
  list(APPEND folders "${folder}")
  set(allowed_${folder} "${folder}")
  list(APPEND allowed_${folder} ${entries})
endforeach()
# Longest first, so that platform/qt/X.h belongs to platform/qt, not platform.
list(SORT folders ORDER DESCENDING)

# Sets <out> to the folder of the table that <path> (relative to ROOT) lies
# in, or to "" when it lies in none.
function(folder_of path out)
  foreach(folder IN LISTS folders)
    if(path MATCHES "^${folder}/")
      set(${out} "${folder}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(source_globs *.h *.hpp *.c *.cc *.cpp *.cxx *.inc)
set(bad "")

# Every top-level folder with sources has a row; a build folder, whatever
# its name, is none of ours.
file(GLOB tops RELATIVE "${ROOT}" LIST_DIRECTORIES true "${ROOT}/*")
foreach(top IN LISTS tops)
  if(NOT IS_DIRECTORY "${ROOT}/${top}" OR top MATCHES "${not_sources}" OR top IN_LIST folders
     OR EXISTS "${ROOT}/${top}/CMakeCache.txt")
    continue()
  endif()
  list(TRANSFORM source_globs PREPEND "${ROOT}/${top}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
  if(sources)
    list(GET sources 0 first)
    list(APPEND bad "${first}: its folder ${top}/ has no row in the table of ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

foreach(folder IN LISTS folders)
  if("*" IN_LIST allowed_${folder})
    continue()
  endif()
  list(TRANSFORM source_globs PREPEND "${ROOT}/${folder}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files RELATIVE "${ROOT}" ${globs})
  foreach(file IN LISTS files)
    folder_of("${file}" owner)
    if(NOT owner STREQUAL folder)
      continue()  # a subfolder with a row of its own
    endif()
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
      # Relative to the including file first, as the compiler looks.
      get_filename_component(dir "${ROOT}/${file}" DIRECTORY)
      get_filename_component(beside "${dir}/${included}" ABSOLUTE)
      if(EXISTS "${beside}")
        file(RELATIVE_PATH path "${ROOT}" "${beside}")
      else()
        set(path "${included}")
      endif()
      folder_of("${path}" target)
      if(target STREQUAL "")
        if(NOT included MATCHES "^Q[A-Za-z]+(\\.h)?$|^Qt[A-Za-z]*/")
          continue()  # not ours
        endif()
        set(target Qt)
        set(path "")
      endif()
      if(target IN_LIST allowed_${folder} OR (path AND path IN_LIST allowed_${folder}))
        continue()
      endif()
      list(JOIN allowed_${folder} " " may)
      list(APPEND bad "${file}: includes ${included} (${target}), but ${folder}/ may include only: ${may}")
    endforeach()
  endforeach()
endforeach()

if(bad)
  list(LENGTH bad count)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "${count} against the allowed include directions:\n${bad}")
endif()
message(STATUS "every include follows the allowed directions")
