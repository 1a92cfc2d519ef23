# scripts/check-input-loops over a small tree: loops marked by an InputShutOut in their own
# or an enclosing block, the modes, the modes' pump and tests pass; a processEvents call or
# an input-excluding loop anywhere else in product code fails, named by file and line.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P InputLoopsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/dorizar/services/GuiThreadWork.cpp "void pumpEventsForMode()\n{\n    QCoreApplication::processEvents();\n}\n")
file(WRITE ${WORK}/dorizar/selftest/SomeMode.cpp "void run()\n{\n    QCoreApplication::processEvents();\n}\n")
file(WRITE ${WORK}/dorizar/services/Keys.cpp
  "void finish()\n{\n    QEventLoop loop;\n    const InputShutOut shutOut;\n"
  "    loop.exec(QEventLoop::ExcludeUserInputEvents);\n}\n"
  "void film()\n{\n    const InputShutOut held;\n    for (int i = 0; i < 3; ++i) {\n"
  "        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);\n    }\n}\n"
  "// QCoreApplication::processEvents(); in a comment\nconst char* text = \"processEvents(\";\n")
file(WRITE ${WORK}/dorizar/shell/tests/ShellTest.cpp "TEST(A, B)\n{\n    QCoreApplication::processEvents();\n}\n")

# check(<status out> <output out>): runs the check over the scratch tree.
macro(check status_out output_out)
  run_check(${VELTRANE_SOURCE}/scripts/check-input-loops ${WORK} ${status_out} ${output_out})
endmacro()

check(status output)
set(nothing "")
expect("marked loops, the modes, their pump, comments, strings and tests pass" status EQUAL 0 AND output STREQUAL nothing)

# Line 7: the InputShutOut of the block before does not reach the next function.
file(WRITE ${WORK}/dorizar/replay/Planted.cpp
  "void film()\n{\n    {\n        const InputShutOut shutOut;\n    }\n    QCoreApplication::processEvents();\n"
  "}\nvoid wait()\n{\n    QEventLoop loop;\n    loop.exec(QEventLoop::ExcludeUserInputEvents);\n}\n"
  "void progress()\n{\n    auto tick = [] { QCoreApplication::processEvents(); };\n}\n")
check(status output)
set(expected "dorizar/replay/Planted.cpp:6: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Planted.cpp:11: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Planted.cpp:15: pumps the event loop outside InputShutOut\n")
string(JOIN "" expected ${expected})
expect("an unmarked pump or input-excluding loop fails, each named by file and line" status EQUAL 1 AND output STREQUAL expected)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
