# Runs scripts/check-arg-chains on a small clone of its own: chains in product code are
# named by file and line (one on a line, one across lines, one on a QLatin1String); a single
# arg call with every value, chains in tests, comments and literals, and digit separators
# pass; the clean clone passes.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P ArgChainCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(WRITE ${WORK}/dorizar/area/Clean.cpp
  "QString a() { return QStringLiteral(\"%1 %2\").arg(x, QString::number(y)); }\n"
  "// old form: text.arg(x).arg(y)\n"
  "const char* help = \"call .arg(a).arg(b) never\";\n"
  "const auto big = 60'000 + 1'000; QString b() { return s.arg(QChar('(')); }\n")
file(WRITE ${WORK}/dorizar/area/tests/ChainTest.cpp "QString t() { return s.arg(1).arg(2); }\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})
execute_process(COMMAND ${VELTRANE_SOURCE}/scripts/check-arg-chains ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(nothing "")
expect("a clone without chains passes" status EQUAL 0 AND out STREQUAL nothing)

file(WRITE ${WORK}/dorizar/area/Chained.cpp
  "QString a() { return s.arg(x).arg(y); }\n"
  "QString b()\n{\n    return QStringLiteral(\"%1 %2\")\n        .arg(f(g(x)))\n        .arg(y);\n}\n")
file(WRITE ${WORK}/tools/standin/Reply.cpp "QString c() { return QLatin1String(\"%1%2\").arg(a) . arg(b); }\n")
execute_process(COMMAND ${VELTRANE_SOURCE}/scripts/check-arg-chains ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "dorizar/area/Chained.cpp:1: chained arg\ndorizar/area/Chained.cpp:5: chained arg\n"
  "tools/standin/Reply.cpp:1: chained arg\n")
string(CONCAT want ${want})
expect("each chain is named by file and line" status EQUAL 1 AND out STREQUAL want)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
