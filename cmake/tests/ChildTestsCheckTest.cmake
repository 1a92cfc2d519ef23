# scripts/check-child-tests over a small tree: child cases named by a parent, enumerated
# by one or guarded by one pass; a case no parent starts fails, named by file and line.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P ChildTestsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/dorizar/voice/tests/NamedTest.cpp
  "TEST_F(NamedChild, Runs) {}\nTEST(NamedTest, Runs) { runChild(\"NamedChild.Runs\"); }\n")
file(WRITE ${WORK}/dorizar/voice/tests/EnumeratedTest.cpp
  "TEST_F(EnumeratedChild, One) {}\nTEST_F(EnumeratedChild, Two) {}\n"
  "INSTANTIATE_TEST_SUITE_P(Cases, P, ValuesIn(childTestNames(\"EnumeratedChild\")));\n")
file(WRITE ${WORK}/dorizar/voice/tests/HelperTest.cpp
  "TEST_F(HelperChild, One) {}\nINSTANTIATE_TEST_SUITE_P(Cases, P, llmChildCases(\"HelperChild\"), n);\n")
file(WRITE ${WORK}/dorizar/journal/tests/GuardedTest.cpp
  "TEST(GuardedChild, One) {}\nTEST(GuardedTest, All) {\n    expectStartsEveryChild(\"GuardedChild\", started);\n}\n")
file(WRITE ${WORK}/dorizar/journal/JournalChild.cpp "TEST(NotATestChild, One) {}\n")

# check(<status out> <output out>): runs the check over the scratch tree.
macro(check status_out output_out)
  run_check(${VELTRANE_SOURCE}/scripts/check-child-tests ${WORK} ${status_out} ${output_out})
endmacro()

check(status output)
set(nothing "")
expect("named, enumerated and guarded child cases pass; product code is no test" status EQUAL 0 AND output STREQUAL nothing)

# A case beside a hand-written list that leaves it out, and a suite with no parent at all;
# a parent's comment naming the suite starts nothing.
file(WRITE ${WORK}/dorizar/voice/tests/ListedTest.cpp
  "TEST_F(ListedChild, Listed) {}\nTEST_F(ListedChild, Forgotten) {}\n"
  "TEST(ListedTest, Listed) { runChild(\"ListedChild.Listed\"); }\n"
  "TEST_P(LonelyChild, Case) {}\n// LonelyChild.Case runs in a child\n")
check(status output)
set(expected "dorizar/voice/tests/ListedTest.cpp:2: ListedChild.Forgotten is started by no parent\n"
  "dorizar/voice/tests/ListedTest.cpp:4: LonelyChild.Case is started by no parent\n")
string(JOIN "" expected ${expected})
expect("a child case no parent starts fails, named by file and line" status EQUAL 1 AND output STREQUAL expected)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
