# scripts/check-docs over a small clone: a link to a missing page, an anchor that is no
# heading, a class, a path and a setting key the tree does not have are each named by file
# and line; links and names that resolve, placeholders, fenced blocks and the outside
# names the exemption file lists pass.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P DocsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(WRITE ${WORK}/dorizar/services/PolledPanel.h
  "class PolledPanel { void requestPath(); };\nconst char* kKey = \"voice/engine\";\n"
  "const char* kGroup = \"ladder\"; const char* kName = \"row_height\";\n")
file(WRITE ${WORK}/scripts/lib/docs-outside-names "# why\nCreateWindowExW   a Windows call\n")
file(WRITE ${WORK}/docs/guide/a.md "# Guide\n\n## The first look\n\nSee [b](../b.md#two-words).\n")
file(WRITE ${WORK}/docs/b.md
  "# B\n\n## Two words\n\n[guide](guide/a.md#the-first-look), [web](https://example.com), [self](#b).\n"
  "`PolledPanel` asks `PolledPanel::requestPath()` through `services/PolledPanel.h` in\n"
  "`dorizar/services/`; keys `voice/engine` and `ladder/row_height`; `scripts/fuzz TARGET`,\n"
  "`fuzz/corpus/TARGET`, `CreateWindowExW`, `journal`.\n"
  "```\nMissingInFence dorizar/none.cpp\n```\n")
file(WRITE ${WORK}/README.md "# Top\n\n[docs](docs/b.md#two-words)\n")
file(WRITE ${WORK}/scripts/fuzz "#!/bin/sh\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})
execute_process(COMMAND python3 ${VELTRANE_SOURCE}/scripts/check-docs ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(nothing "")
expect("a manual whose links and names resolve passes" status EQUAL 0 AND out STREQUAL nothing)

file(WRITE ${WORK}/docs/c.md
  "# C\n\n[gone](moved.md) and [anchor](b.md#three-words).\n"
  "`PolledFrame` in `dorizar/services/PolledFrame.h`, `services/Gone.cpp`, key `voice/engin`.\n")
execute_process(COMMAND python3 ${VELTRANE_SOURCE}/scripts/check-docs ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(CONCAT want "docs/c.md:3: broken link moved.md\n" "docs/c.md:3: broken link b.md#three-words\n"
  "docs/c.md:4: unknown name PolledFrame\n" "docs/c.md:4: unknown path dorizar/services/PolledFrame.h\n"
  "docs/c.md:4: unknown path services/Gone.cpp\n" "docs/c.md:4: unknown setting voice/engin\n")
expect("each broken link and unknown name is named by file and line" status EQUAL 1 AND out STREQUAL want)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
