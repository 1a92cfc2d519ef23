# Runs veltrane-phrase-coverage on small lists of its own: with the gate on, a phrase no
# table holds fails the run and is named for each language, and passes once exempt; phrases
# with a row in all nine languages pass; a row that only copies the English fails unless the
# exemption file says its language writes it so; with the gate off the same lists only report.
#   cmake -DPROGRAM=<veltrane-phrase-coverage> -DWORK=<folder> -P PhraseCoverageTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

function(write_lists shared)
  file(WRITE ${WORK}/lists/phrases-shared.txt ${shared})
  file(WRITE ${WORK}/lists/phrases-menu.txt "&Zorevav\n")
  file(WRITE ${WORK}/lists/phrases-spoken.txt "Buy\n")
  file(WRITE ${WORK}/lists/phrases-three-language.txt "")
endfunction()
function(coverage)
  execute_process(COMMAND ${PROGRAM} --lists ${WORK}/lists --exempt ${WORK}/exempt.txt ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/exempt.txt "# names\nNVIDIA\n")
write_lists("Group rows\nFlatten\n%1 bars\nNVIDIA\n")
coverage(--gate)
expect("phrases with a row in every language pass the gate" status EQUAL 0 AND out MATCHES "PASSED")
expect("the report counts the exempt phrase" out MATCHES "de +shared +4 +1 +3 +3 +0")

write_lists("Group rows\nA phrase no table holds\n")
coverage(--gate)
expect("a phrase without rows fails the gate" status EQUAL 1 AND out MATCHES "FAILED \\(9 phrase")
expect("the phrase is named for each language"
  err MATCHES "no es row: A phrase no table holds" AND err MATCHES "no ar row: A phrase no table holds")
expect("the report counts it missing" out MATCHES "ja +shared +2 +0 +1 +1 +1")

coverage()
expect("without the gate the same lists only report" status EQUAL 0 AND out MATCHES "report only")

file(MAKE_DIRECTORY ${WORK}/missing)
coverage(--missing ${WORK}/missing)
file(READ ${WORK}/missing/missing-de-shared.txt missingShared)
file(READ ${WORK}/missing/missing-de-menu.txt missingMenu)
string(COMPARE EQUAL "${missingShared}" "A phrase no table holds\n" sharedListed)
string(LENGTH "${missingMenu}" menuLength)
expect("the missing list names what has no row and only that"
  status EQUAL 0 AND sharedListed AND menuLength EQUAL 0)

file(APPEND ${WORK}/exempt.txt "A phrase no table holds\n")
coverage(--gate)
expect("an exempt phrase needs no row" status EQUAL 0)

# German, French, Italian, Japanese and Portuguese keep "OK" as it is written in English.
file(WRITE ${WORK}/exempt.txt "# names\nNVIDIA\n")
write_lists("Group rows\nOK\n")
coverage(--gate)
expect("a row that only copies the English fails the gate"
  status EQUAL 1 AND out MATCHES "FAILED \\(5 phrase" AND err MATCHES "the de row only copies the English: OK"
  AND err MATCHES "the ja row only copies the English: OK" AND NOT err MATCHES "es row")
expect("the report counts the copy" out MATCHES "de +shared +2 +0 +1 +1 +1 +[0-9]+ +1\n")

file(WRITE ${WORK}/exempt.txt "# names\nNVIDIA\nde,fr,it,ja,pt\tOK\n")
coverage(--gate)
expect("a copy exempt in its languages passes" status EQUAL 0 AND out MATCHES "de +shared +2 +1 +1 +1 +0")

file(WRITE ${WORK}/exempt.txt "# names\nNVIDIA\nde\tOK\n")
coverage(--gate)
expect("exempt in one language, the copies of the others still fail"
  status EQUAL 1 AND err MATCHES "the fr row only copies the English: OK" AND NOT err MATCHES "the de row")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
