# scripts/check-layering over a small clone of three areas: includes of the areas below and
# of the area itself pass; a planted include of an area above fails, named by file and line,
# whether written from dorizar/, relative to the file, or from a test.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P LayeringCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/dorizar/CMakeLists.txt "foreach(area IN ITEMS ui journal\n    shell)\n  add_subdirectory(\${area})\nendforeach()\n")
file(WRITE ${WORK}/dorizar/ui/Palette.h "#pragma once\n")
file(WRITE ${WORK}/dorizar/journal/Store.h "#pragma once\n#include \"ui/Palette.h\"\n#include <QString>\n")
file(WRITE ${WORK}/dorizar/journal/tests/StoreTest.cpp "#include \"journal/Store.h\"\n#include \"../Store.h\"\n")
file(WRITE ${WORK}/dorizar/shell/Window.h "#pragma once\n#include \"journal/Store.h\"\n")
execute_process(COMMAND git init -q ${WORK})

# check(<status out> <output out>): runs the check over the scratch clone.
function(check status_out output_out)
  execute_process(COMMAND bash ${VELTRANE_SOURCE}/scripts/check-layering ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${status_out} ${status} PARENT_SCOPE)
  set(${output_out} "${output}" PARENT_SCOPE)
endfunction()

check(status output)
set(nothing "")
expect("includes of the areas below and of the area itself pass" status EQUAL 0 AND output STREQUAL nothing)

file(WRITE ${WORK}/dorizar/journal/Planted.cpp "#include \"journal/Store.h\"\n  #  include \"shell/Window.h\"\n")
file(WRITE ${WORK}/dorizar/ui/tests/PaletteTest.cpp "#include \"../../journal/Store.h\"\n")
check(status output)
set(expected "dorizar/journal/Planted.cpp:2: includes shell/Window.h of shell, above journal\n"
  "dorizar/ui/tests/PaletteTest.cpp:1: includes ../../journal/Store.h of journal, above ui\n")
string(JOIN "" expected ${expected})
expect("a planted upward include fails, from dorizar/ or relative, in a test too, each named by file and line"
  status EQUAL 1 AND output STREQUAL expected)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
