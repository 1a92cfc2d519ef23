# scripts/check-input-loops over a small tree: loops (with the flag or without) marked by an InputShutOut in their own
# or an enclosing block (whole statements, flags held in variables), the modes, the modes'
# pump, functions on the pump's road that only the modes or a listed entry call, comments,
# strings and tests pass; an unmarked processEvents call, input-excluding loop (flags on
# the next line or in a variable, a pump in a lambda run later) or nested loop run without
# the flag, processEvents handed on, and
# product code that steps onto the pump's road fail, named by file and line.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P InputLoopsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/dorizar/services/GuiThreadWork.cpp
  "void pumpEventsForMode()\n{\n    QCoreApplication::processEvents();\n}\n"
  "void waitEventsForMode()\n{\n    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);\n}\n")
file(WRITE ${WORK}/dorizar/selftest/SomeMode.cpp
  "void run()\n{\n    QCoreApplication::processEvents();\n    shell.exercise();\n    renderShot();\n}\n")
file(WRITE ${WORK}/dorizar/services/Keys.cpp
  "void finish()\n{\n    QEventLoop loop;\n    const InputShutOut shutOut;\n"
  "    loop.exec(QEventLoop::ExcludeUserInputEvents);\n}\n"
  "void film()\n{\n    const InputShutOut held;\n    for (int i = 0; i < 3; ++i) {\n"
  "        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);\n    }\n}\n"
  "// QCoreApplication::processEvents(); in a comment\nconst char* text = \"processEvents(\";\n"
  "constexpr auto kShut = QEventLoop::ExcludeUserInputEvents;\n"
  "void hold()\n{\n    const InputShutOut shutOut;\n    const QEventLoop::ProcessEventsFlags flags =\n"
  "        QEventLoop::ExcludeUserInputEvents;\n    QEventLoop loop;\n    loop.exec(\n        flags);\n"
  "    loop.exec(kShut);\n}\n"
  "void tick()\n{\n    const auto step = [] {\n        const InputShutOut held;\n"
  "        QCoreApplication::processEvents();\n    };\n    step();\n}\n"
  "void quiet()\n{\n    const InputShutOut shutOut;\n    QEventLoop loop;\n    loop.exec();\n}\n")
# The road: settle pumps, exercise calls it, only a mode calls exercise; renderShot pumps and
# its product caller is an entry.
file(WRITE ${WORK}/dorizar/shell/Settle.cpp
  "// settle() pumps for the modes; pumpEventsForMode in a comment is no call.\n"
  "void settle()\n{\n    pumpEventsForMode();\n}\nvoid exercise()\n{\n    settle();\n    settle();\n}\n")
file(WRITE ${WORK}/dorizar/services/Agreement.cpp
  "void renderShot()\n{\n    pumpEventsForMode();\n}\n"
  "bool showAgreement()\n{\n    if (shotRequested())\n        renderShot();\n    return true;\n}\n")
file(WRITE ${WORK}/dorizar/app/Start.cpp "int main()\n{\n    return showAgreement() ? 0 : 1;\n}\n")
file(WRITE ${WORK}/scripts/lib/input-loop-entries
  "# Calls onto the modes' pump that stand.\n"
  "dorizar/services/Agreement.cpp showAgreement renderShot  only when the shot variable is set\n")
file(WRITE ${WORK}/dorizar/shell/tests/ShellTest.cpp
  "TEST(A, B)\n{\n    QCoreApplication::processEvents();\n    settle();\n}\n")

# check(<status out> <output out>): runs the check over the scratch tree.
macro(check status_out output_out)
  run_check(${VELTRANE_SOURCE}/scripts/check-input-loops ${WORK} ${status_out} ${output_out})
endmacro()

check(status output)
set(nothing "")
expect("marked loops, flags held in marked blocks, the modes, their pump and its mode-only road, a listed entry, comments, strings and tests pass"
  status EQUAL 0 AND output STREQUAL nothing)

# Line 6: the InputShutOut of the block before does not reach the next function.
file(WRITE ${WORK}/dorizar/replay/Planted.cpp
  "void film()\n{\n    {\n        const InputShutOut shutOut;\n    }\n    QCoreApplication::processEvents();\n"
  "}\nvoid wait()\n{\n    QEventLoop loop;\n    loop.exec(QEventLoop::ExcludeUserInputEvents);\n}\n"
  "void progress()\n{\n    auto tick = [] { QCoreApplication::processEvents(); };\n}\n")
# Flags on the next line (4), in a variable (11), processEvents handed to a timer under a
# marked block (16), a pump in a lambda that runs after the marked block (22), the flag handed
# to a helper that runs the loop (27), processEvents handed to a timer (32).
file(WRITE ${WORK}/dorizar/replay/Forms.cpp
  "void nextLine()\n{\n    QEventLoop loop;\n    loop.exec(\n        QEventLoop::ExcludeUserInputEvents);\n}\n"
  "void held()\n{\n    const auto flags = QEventLoop::ExcludeUserInputEvents;\n    QEventLoop loop;\n"
  "    loop.exec(flags);\n}\n"
  "void slot(QTimer* timer)\n{\n    const InputShutOut shutOut;\n"
  "    QObject::connect(timer, &QTimer::timeout, qApp, &QCoreApplication::processEvents);\n}\n"
  "void later(QTimer* timer)\n{\n    const InputShutOut shutOut;\n    QObject::connect(timer, &QTimer::timeout, [] {\n"
  "        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);\n    });\n}\n"
  "void passed()\n{\n    runNested(QEventLoop::ExcludeUserInputEvents);\n}\n"
  "void timer()\n{\n    const InputShutOut shutOut;\n    QTimer::singleShot(0, qApp, qOverload<>(&QCoreApplication::processEvents));\n}\n")
# A nested loop run without the flag and unmarked: an object (4), one made by make_unique (9),
# a temporary (13).
file(WRITE ${WORK}/dorizar/replay/Nested.cpp
  "void plain()\n{\n    QEventLoop loop;\n    loop.exec();\n}\n"
  "void owned()\n{\n    auto loop = std::make_unique<QEventLoop>();\n    loop->exec();\n}\n"
  "void temporary()\n{\n    QEventLoop().exec();\n}\n")
# Product code onto the road: a trader's slot calling the modes' settle (3), a mode function
# invoked by name (7), a product helper on the pump (11, not its caller at 15), the pump handed
# to a timer (19), the entry's function called from a second, unlisted caller (23).
file(WRITE ${WORK}/dorizar/shell/Trader.cpp
  "void onOrderSent()\n{\n    settle();\n}\n"
  "void onToolbar()\n{\n    QMetaObject::invokeMethod(this, \"exercise\");\n}\n"
  "void waitForChart()\n{\n    waitEventsForMode();\n}\n"
  "void onChartOpened()\n{\n    waitForChart();\n}\n"
  "void onRefresh(QTimer* timer)\n{\n    QTimer::singleShot(0, timer, &pumpEventsForMode);\n}\n"
  "void onHelp()\n{\n    renderShot();\n}\n")
# An entry whose call reaches no pump (3), one without its reason (4).
file(APPEND ${WORK}/scripts/lib/input-loop-entries
  "dorizar/app/Start.cpp main showAgreement  started by the terminal\n"
  "dorizar/shell/Settle.cpp exercise settle\n")
check(status output)
set(expected
  "dorizar/replay/Forms.cpp:4: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Forms.cpp:11: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Forms.cpp:16: hands processEvents on to run later\n"
  "dorizar/replay/Forms.cpp:22: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Forms.cpp:27: takes ExcludeUserInputEvents outside InputShutOut\n"
  "dorizar/replay/Forms.cpp:32: hands processEvents on to run later\n"
  "dorizar/replay/Nested.cpp:4: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Nested.cpp:9: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Nested.cpp:13: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Planted.cpp:6: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Planted.cpp:11: pumps the event loop outside InputShutOut\n"
  "dorizar/replay/Planted.cpp:15: pumps the event loop outside InputShutOut\n"
  "dorizar/shell/Trader.cpp:3: onOrderSent reaches the modes' pump through settle on a product path\n"
  "dorizar/shell/Trader.cpp:7: onToolbar reaches the modes' pump through exercise on a product path\n"
  "dorizar/shell/Trader.cpp:11: waitForChart reaches the modes' pump through waitEventsForMode on a product path\n"
  "dorizar/shell/Trader.cpp:19: onRefresh reaches the modes' pump through pumpEventsForMode on a product path\n"
  "dorizar/shell/Trader.cpp:23: onHelp reaches the modes' pump through renderShot on a product path\n"
  "scripts/lib/input-loop-entries:3: main in dorizar/app/Start.cpp calls no showAgreement that reaches the pump (a stale entry)\n"
  "scripts/lib/input-loop-entries:4: an entry names a file, a caller, what it calls and the reason it stands\n")
string(JOIN "" expected ${expected})
expect("every unmarked pump or input-excluding loop, processEvents handed on, each step of product code onto the pump's road and each stale entry fails, named by file and line"
  status EQUAL 1 AND output STREQUAL expected)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
