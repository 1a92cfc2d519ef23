# scripts/check-docs over a small clone: a link of any form to a missing page or to an anchor
# that is no heading, a class in backticks, in prose or in a code block's comment, a path, an
# include, a bare file name, a test and a setting key (in backticks or quotes, lower case or
# camelCase, not only its halves) the tree does not have are each named by file and line;
# names that resolve, placeholders, the commands of fenced blocks and the outside names the
# exemption file lists pass.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P DocsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(WRITE ${WORK}/dorizar/services/PolledPanel.h
  "class PolledPanel { void requestPath(); };\nconst char* kKey = \"voice/engine\";\n"
  "const char* kRow = \"ladder/row_height\"; const char* kFade = \"chart/fadeMs\";\n"
  "const char* kGroup = \"chart\"; const char* kName = \"color\";\n"
  "const char* kFile = \"/paper.json\";\n")
file(WRITE ${WORK}/dorizar/journal/CMakeLists.txt "add_library(dorizar_journal)\n")
file(WRITE ${WORK}/dorizar/services/tests/PolledPanelTest.cpp "TEST(PolledPanelTest, AsksOnce) {}\n")
file(WRITE ${WORK}/scripts/lib/docs-outside-names "# why\nCreateWindowExW   a Windows call\n")
file(WRITE ${WORK}/docs/guide/a.md "# Guide\n\n## The first look\n\nSee [b](../b.md#two-words).\n")
file(WRITE ${WORK}/docs/b.md
  "# B\n\n## Two words\n\n[guide](guide/a.md#the-first-look), [web](https://example.com), [self](#b).\n"
  "`PolledPanel` asks `PolledPanel::requestPath()` through `services/PolledPanel.h` in\n"
  "`dorizar/services/`; keys `voice/engine`, \"ladder/row_height\" and `chart/fadeMs`; `scripts/fuzz TARGET`,\n"
  "`fuzz/corpus/TARGET`, `CreateWindowExW`, `journal`. The PolledPanel of PolledPanel.h,\n"
  "tested by `PolledPanelTest.AsksOnce`, writes paper.json; see [the key][key] and\n"
  "<a href=\"guide/a.md\">the guide</a>.\n\n[key]: #the-row_height-key\n\n## The row_height key\n\n"
  "```\nMissingInFence dorizar/none.cpp\n#include \"services/PolledPanel.h\"\n// PolledPanel asks\n```\n")
file(WRITE ${WORK}/README.md "# Top\n\n[docs](docs/b.md#two-words)\n")
file(WRITE ${WORK}/scripts/fuzz "#!/bin/sh\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})
execute_process(COMMAND python3 ${VELTRANE_SOURCE}/scripts/check-docs ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(nothing "")
expect("a manual whose links and names resolve passes" status EQUAL 0 AND out STREQUAL nothing)

file(WRITE ${WORK}/docs/c.md
  "# C\n\n[gone](moved.md) and [anchor](b.md#three-words).\n"
  "`PolledFrame` in `dorizar/services/PolledFrame.h`, `services/Gone.cpp`, key `voice/engin`.\n"
  "The PoolTask runs it, \"voice/engin\", `chart/fadeMS`, \"chart/color\", `PolledPanelTest.AsksTwice`,\n"
  "PolledPanelTest.AsksOnce and Gone.h; [ref][nowhere], <a href=\"gone.md\">x</a>,\n"
  "[anchor](b.md#the-rowheight-key).\n\n[lost]: lost.md\n\n"
  "```\nmake all\n#include \"services/Gone.h\"\n// RowsTable fills it\n```\n")
execute_process(COMMAND python3 ${VELTRANE_SOURCE}/scripts/check-docs ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(CONCAT want "docs/c.md:3: broken link moved.md\n" "docs/c.md:3: broken link b.md#three-words\n"
  "docs/c.md:4: unknown name PolledFrame\n" "docs/c.md:4: unknown path dorizar/services/PolledFrame.h\n"
  "docs/c.md:4: unknown path services/Gone.cpp\n" "docs/c.md:4: unknown setting voice/engin\n"
  "docs/c.md:5: unknown setting chart/fadeMS\n" "docs/c.md:5: unknown test PolledPanelTest.AsksTwice\n"
  "docs/c.md:5: unknown setting voice/engin\n" "docs/c.md:5: unknown setting chart/color\n"
  "docs/c.md:5: unknown name PoolTask\n"
  "docs/c.md:6: broken link gone.md\n" "docs/c.md:6: broken link [nowhere]\n" "docs/c.md:6: unknown path Gone.h\n"
  "docs/c.md:7: broken link b.md#the-rowheight-key\n" "docs/c.md:9: broken link lost.md\n"
  "docs/c.md:13: unknown path services/Gone.h\n" "docs/c.md:14: unknown name RowsTable\n")
expect("each broken link and unknown name is named by file and line" status EQUAL 1 AND out STREQUAL want)
if(NOT out STREQUAL want)
  message(STATUS "got:\n${out}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
