# scripts/check-settings-writes over a small tree: the writer, the modes, tests, reads, a
# SettingsBatch and an exempted call pass; a write or sync on a QSettings temporary or on a
# name declared a QSettings (object, reference, pointer, smart pointer), made by new or
# make_unique, handed out by a function or held as a member, with the method on the next
# line too, fails, named by file and line; so does another write in a file with an exempted
# call, and an exemption that names no call.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P SettingsWritesCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/dorizar/services/SettingsBehind.cpp "void apply()\n{\n    QSettings settings;\n    settings.setValue(key, value);\n    settings.sync();\n}\n")
file(WRITE ${WORK}/dorizar/selftest/SomeMode.cpp "void run()\n{\n    QSettings().setValue(key, 1);\n}\n")
file(WRITE ${WORK}/dorizar/shell/tests/ShellTest.cpp "TEST(A, B)\n{\n    QSettings().sync();\n}\n")
file(WRITE ${WORK}/dorizar/app/Boot.cpp "void boot(QSettings& settings)\n{\n    settings.sync();\n}\n")
file(WRITE ${WORK}/scripts/lib/settings-writes-allowed "# why\ndorizar/app/Boot.cpp  settings.sync  before the first frame\n")
file(WRITE ${WORK}/dorizar/panels/Clean.cpp
  "void load()\n{\n    const QSettings settings;\n    const int n = settings.value(key).toInt();\n}\n"
  "void save()\n{\n    SettingsBatch settings;\n    settings.setValue(key, 1);\n    settings.remove(other);\n    settings.sync();\n}\n"
  "// QSettings().setValue(key, 1); in a comment\nvoid hand() { writeSettingBehind(key, 1); list.remove(0); }\n")

# check(<status out> <output out>): runs the check over the scratch tree.
macro(check status_out output_out)
  run_check(${VELTRANE_SOURCE}/scripts/check-settings-writes ${WORK} ${status_out} ${output_out})
endmacro()

check(status output)
set(nothing "")
expect("the writer, the modes, tests, reads, batches, comments and exempted files pass" status EQUAL 0 AND output STREQUAL nothing)

file(WRITE ${WORK}/dorizar/panels/Planted.cpp
  "void a()\n{\n    QSettings().setValue(key, 1);\n}\n"
  "void b(QSettings& store)\n{\n    store.remove(key);\n}\n"
  "void c()\n{\n    const std::unique_ptr<QSettings> store = make();\n    store->sync();\n}\n"
  "void d()\n{\n    QSettings settings;\n    settings.setValue(key, 2);\n}\n")
check(status output)
set(expected "dorizar/panels/Planted.cpp:3: writes the settings file outside the settings writer\n"
  "dorizar/panels/Planted.cpp:7: writes the settings file outside the settings writer\n"
  "dorizar/panels/Planted.cpp:12: writes the settings file outside the settings writer\n"
  "dorizar/panels/Planted.cpp:17: writes the settings file outside the settings writer\n")
string(JOIN "" expected ${expected})
expect("a planted write fails, on a temporary, a reference, a smart pointer or an object, each named by file and line"
  status EQUAL 1 AND output STREQUAL expected)

file(REMOVE ${WORK}/dorizar/panels/Planted.cpp)
file(WRITE ${WORK}/dorizar/panels/Store.h
  "class Store {\n    QSettings& settingsStore();\n    QSettings settings_;\n};\n")
file(WRITE ${WORK}/dorizar/panels/Forms.cpp
  "void nextLine()\n{\n    QSettings settings;\n    settings\n        .setValue(key, 1);\n}\n"
  "void made()\n{\n    auto* store = new QSettings(path, QSettings::IniFormat);\n    store->sync();\n}\n"
  "void owned()\n{\n    auto store = std::make_unique<QSettings>();\n    store->remove(key);\n}\n"
  "void handedOut()\n{\n    settingsStore().setValue(key, 1);\n    auto& held = settingsStore();\n    held.clear();\n}\n"
  "void Store::member()\n{\n    settings_.setValue(key, 1);\n}\n"
  "void notOne()\n{\n    auto list = makeList();\n    list.remove(0);\n    other().clear();\n}\n")
file(APPEND ${WORK}/dorizar/app/Boot.cpp "void later(QSettings& settings)\n{\n    settings.setValue(key, 1);\n}\n")
check(status output)
set(expected "dorizar/app/Boot.cpp:7: writes the settings file outside the settings writer\n"
  "dorizar/panels/Forms.cpp:5: writes the settings file outside the settings writer\n"
  "dorizar/panels/Forms.cpp:10: writes the settings file outside the settings writer\n"
  "dorizar/panels/Forms.cpp:15: writes the settings file outside the settings writer\n"
  "dorizar/panels/Forms.cpp:19: writes the settings file outside the settings writer\n"
  "dorizar/panels/Forms.cpp:21: writes the settings file outside the settings writer\n"
  "dorizar/panels/Forms.cpp:25: writes the settings file outside the settings writer\n")
string(JOIN "" expected ${expected})
expect("a write on the next line, from new or make_unique, through a function or a member fails, and so does a new write in a file with an exempted call"
  status EQUAL 1 AND output STREQUAL expected)
file(REMOVE ${WORK}/dorizar/panels/Store.h ${WORK}/dorizar/panels/Forms.cpp)
file(WRITE ${WORK}/dorizar/app/Boot.cpp "void boot(QSettings& settings)\n{\n    settings.sync();\n}\n")

file(REMOVE ${WORK}/dorizar/panels/Planted.cpp)
file(WRITE ${WORK}/dorizar/app/Boot.cpp "void boot(const QSettings& settings)\n{\n    read(settings);\n}\n")
check(status output)
expect("an exemption that names no call fails"
  status EQUAL 1 AND output STREQUAL "scripts/lib/settings-writes-allowed: dorizar/app/Boot.cpp: settings.sync: exempted, but no such call writes settings\n")

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
