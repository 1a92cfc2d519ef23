# Runs scripts/i18n-misses against a first-screen program of its own that records given
# phrases as the terminal's miss file does: with the gate on, a recorded phrase outside the
# exemption file fails the run and is named, an exempt one is not counted, and the windows'
# misses are named but counted only when asked; without the gate the same run only reports.
# A census part that would open no panel fails rather than pass having looked at nothing.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P I18nMissesTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

# The stand-in for dorizar_first_screen_tests: each test of the scenario appends its phrases
# ("|"-separated in FIRST_SCREEN_<test>) to the miss file, as the terminal would.
file(WRITE ${WORK}/bin/dorizar_first_screen_tests [=[#!/usr/bin/env bash
case $1 in
  *Browser*) phrases=$FIRST_SCREEN_OPENING ;;
  *Windows*) phrases=$FIRST_SCREEN_WINDOWS ;;
esac
IFS='|' read -ra list <<<"$phrases"
for phrase in "${list[@]}"; do printf '%s\n' "$phrase" >>"$VELTRANE_I18N_MISSES"; done
[[ -z ${FIRST_SCREEN_FAILS:-} ]] || { echo "[  FAILED  ] 1 test."; exit 1; }
echo "[  PASSED  ] 1 test."
]=])
file(CHMOD ${WORK}/bin/dorizar_first_screen_tests PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(misses)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELTRANE_BIN_DIR=${WORK}/bin
      ${VELTRANE_SOURCE}/scripts/i18n-misses ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(ENV{FIRST_SCREEN_OPENING} "Sign in to Veltrane|ES|Sign in to Veltrane")
set(ENV{FIRST_SCREEN_WINDOWS} "General")
misses(--first-screen --gate de)
expect("a recorded phrase fails the gate" status EQUAL 1 AND out MATCHES "FAILED: 1 phrase")
expect("the phrase is named once" out MATCHES "de miss: Sign in to Veltrane\n" AND NOT out MATCHES "de miss: ES")
expect("the count names where it was seen" out MATCHES "de 1 misses \\(first screen 1, panels 0")
expect("the windows' phrase is named, not counted" out MATCHES "de windows miss \\(not counted\\): General")

misses(--first-screen --gate --windows de ja)
expect("counted, the windows' phrase fails the gate in each language"
  status EQUAL 1 AND out MATCHES "ja 2 misses" AND out MATCHES "FAILED: 4 phrase")

misses(--first-screen de)
expect("without the gate the run only reports" status EQUAL 0 AND out MATCHES "de 1 misses")

set(ENV{FIRST_SCREEN_OPENING} "ES")
set(ENV{FIRST_SCREEN_WINDOWS} "")
misses(--first-screen --gate de)
expect("only exempt phrases pass the gate" status EQUAL 0 AND out MATCHES "de 0 misses")

# German writes "Symbol" as English does: exempt in German only, a miss in Japanese.
set(ENV{FIRST_SCREEN_OPENING} "Symbol")
misses(--first-screen --gate de ja)
expect("a phrase exempt in one language is a miss in the others"
  status EQUAL 1 AND out MATCHES "de 0 misses" AND out MATCHES "ja miss: Symbol" AND NOT out MATCHES "de miss")

set(ENV{FIRST_SCREEN_FAILS} 1)
misses(--first-screen --gate de)
expect("a scenario that fails fails the gate though it recorded no miss"
  status EQUAL 1 AND out MATCHES "de 0 misses" AND out MATCHES "FAILED: 2 run\\(s\\) did not finish")
misses(--first-screen de)
expect("without the gate a failed scenario is only reported" status EQUAL 0 AND out MATCHES "scenario's .* failed")
set(ENV{FIRST_SCREEN_FAILS} "")

file(WRITE ${WORK}/ids.txt "agSheet\nauctionsTable\n")
misses(--part 3/4 ${WORK}/ids.txt --gate de)
expect("a part without a panel fails" status EQUAL 2 AND out MATCHES "part 3/4 of 2 ids")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
