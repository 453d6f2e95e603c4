# The include-direction check catches what it is there for: each case writes
# one file into a small tree of its own in the temporary folder, runs the
# check over that tree and expects it to fail and name the file, or to pass.
#
#   cmake -DCHECK=<IncludeDirections.cmake> -P IncludeDirectionsTest.cmake
cmake_minimum_required(VERSION 3.25)

# "<file> | <what it includes> | fails or passes"
set(cases
  "core/Item.cpp        | <QString>                    | fails"
  "market/Quote.cpp     | \"ui/QtControls.h\"          | fails"
  "net/Socket.cpp       | \"platform/qt/Hookup.h\"     | fails"
  "platform/Paths.cpp   | \"core/Str.h\"               | fails"
  "platform/Exit.cpp    | \"platform/qt/Posted.h\"     | fails"
  "core/Item.h          | \"net/Letter.h\"             | fails"
  "core/Item.cpp        | \"../net/Letter.h\"          | fails"
  "shell/Settings.cpp   | \"tests/support/TestEnv.h\"  | fails"
  "trade/Areas.cpp      | \"platform/Paths.h\"         | fails"
  "sim/engine/Wire.cpp    | \"platform/Paths.h\"         | fails"
  "sim/engine/Wire.cpp    | \"core/Str.h\"               | fails"
  "grids/Grid.cpp       | \"orders/OrderDialog.h\"     | fails"
  "orders/Dialog.cpp    | \"shell/Settings.h\"         | fails"
  "ui/Controls.cpp      | \"shell/Settings.h\"         | fails"
  "client/main.cpp      | <vector>                     | fails"
  "orders/model/Dlg.cpp | <QString>                    | fails"
  "orders/model/Dlg.h   | \"ui/QtControls.h\"          | fails"
  "orders/model/Dlg.cpp | \"orders/OrderForms.h\"      | fails"
  "admin/model/Dlg.cpp  | <QObject>                    | fails"
  "admin/model/Dlg.cpp  | \"orders/model/Entry.h\"     | fails"
  "documents/model/Dlg.cpp   | <QtCore/QString>             | fails"
  "security/model/Key.cpp | <QString>                  | fails"
  "security/model/Key.cpp | \"admin/model/Dlg.h\"      | fails"
  "security/Form.cpp    | \"shell/Settings.h\"         | fails"
  "security/Form.cpp    | \"admin/SetPwdDlg.h\"        | fails"
  "net/Letter.cpp       | \"security/model/Key.h\"     | fails"
  "market/Orders.cpp    | \"orders/model/Entry.h\"     | fails"
  "net/Actions.cpp      | \"orders/model/Entry.h\"     | fails"
  "grids/Grid.cpp       | \"orders/model/Entry.h\"     | fails"
  "core/Item.cpp        | \"platform/Paths.h\"         | passes"
  "core/Item.cpp        | <vector>                     | passes"
  "core/Item.cpp        | \"StrTable.inc\"             | passes"
  "net/Letter.cpp       | \"market/Quote.h\"           | passes"
  "sim/engine/Wire.cpp    | \"platform/CodePage.h\"      | passes"
  "sim/engine/Wire.cpp    | \"sim/engine/Frames.h\"        | passes"
  "trade/Areas.cpp      | \"trade/trade.h\"            | passes"
  "platform/qt/Post.cpp | \"platform/Paths.h\"         | passes"
  "ui/Controls.cpp      | <QLineEdit>                  | passes"
  "ui/Controls.cpp      | \"core/Controls.h\"          | passes"
  "shell/Main.cpp       | \"grids/Grid.h\"             | passes"
  "orders/model/Dlg.cpp | \"market/Orders.h\"          | passes"
  "orders/model/Dlg.cpp | \"core/Controls.h\"          | passes"
  "orders/Dlg.cpp       | \"orders/model/Dlg.h\"       | passes"
  "admin/Dlg.cpp        | \"admin/model/Dlg.h\"        | passes"
  "security/model/Key.cpp | \"net/KeyGen.h\"           | passes"
  "security/Form.cpp    | \"security/model/Key.h\"     | passes"
  "shell/Main.cpp       | \"security/Form.h\"          | passes"
  "shell/Main.cpp       | \"orders/model/Dlg.h\"       | passes"
  "tests/ui/Test.cpp    | \"tests/support/TestEnv.h\"  | passes"
  "fuzz/x_fuzz.cpp      | \"tests/support/Market.h\"   | passes"
  "bench/Bench.cpp      | <QApplication>               | passes")

if(NOT CHECK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<IncludeDirections.cmake> -P IncludeDirectionsTest.cmake")
endif()
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 8 tag)
set(tree "${tmp}/include-directions-${tag}")

set(wrong "")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^([^|]+)\\|([^|]+)\\|(.+)$" _ "${case}")
  string(STRIP "${CMAKE_MATCH_1}" file)
  string(STRIP "${CMAKE_MATCH_2}" included)
  string(STRIP "${CMAKE_MATCH_3}" expected)
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${file}" "#include ${included}\n")
  # What a quoted include names exists: beside the file for a bare name or a
  # path that starts with ".", else from the top of the tree.
  if(included MATCHES "^\"(.+)\"$")
    set(name "${CMAKE_MATCH_1}")
    get_filename_component(dir "${tree}/${file}" DIRECTORY)
    if(NOT name MATCHES "^[.]" AND name MATCHES "/")
      set(dir "${tree}")
    endif()
    get_filename_component(target "${dir}/${name}" ABSOLUTE)
    if(NOT EXISTS "${target}")
      file(WRITE "${target}" "")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "fails")
    string(FIND "${out}" "${file}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      list(APPEND wrong "${file} including ${included} should fail and name the file; got:\n${out}")
    endif()
  elseif(NOT rc EQUAL 0)
    list(APPEND wrong "${file} including ${included} should pass; got:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${tree}")

if(wrong)
  string(REPLACE ";" "\n" wrong "${wrong}")
  message(FATAL_ERROR "${wrong}")
endif()
message(STATUS "the include-direction check catches every case")
