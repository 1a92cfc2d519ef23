# Runs scripts/panel-census, scripts/census-test and scripts/i18n-misses against a terminal
# and a stand-in of their own, in which one panel dies on a signal before its shot gives a
# state: the census prints every panel's line and fails, the census test shoots that panel
# again and fails naming it, and the miss gate fails in German though that panel recorded
# no miss, naming the shot; on the good panel alone all three pass.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P FailedShotTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

# The panel-shot mode as the census reads it: a state line on standard error, or, for the
# panel "crashes", a segmentation fault before any.
file(WRITE ${WORK}/bin/veltrane-dorizar [=[#!/usr/bin/env bash
[[ $VELTRANE_PANELSHOT_PANEL != crashes ]] || kill -SEGV $$
printf 'panelshot: state %s content\n' "$VELTRANE_PANELSHOT_PANEL" >&2
]=])
census_peer_fakes(${WORK}/bin)
file(WRITE ${WORK}/good.txt "good\n")
file(WRITE ${WORK}/both.txt "good\ncrashes\n")

# run(<script> <arguments...>): status and output of one of the scripts over the fakes.
function(run script)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELTRANE_BIN_DIR=${WORK}/bin
      VELTRANE_TERMINAL_BIN=${WORK}/bin/veltrane-dorizar VELTRANE_STANDIN_BIN=${WORK}/bin/veltrane-backend-standin
      ${VELTRANE_SOURCE}/scripts/${script} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(panel-census --jobs 2 good)
expect("the census of a good shot passes" status EQUAL 0 AND out STREQUAL "good content\n")
run(panel-census --jobs 2 good crashes)
expect("a failed shot fails the census after every panel's line" status EQUAL 1
  AND out STREQUAL "good content\ncrashes failed exit 139, no state line\n"
  AND err MATCHES "FAILED: 1 shot\\(s\\) gave no state: crashes")

run(census-test --part 0/1 ${WORK}/good.txt --jobs 2)
expect("the census test of a good shot passes" status EQUAL 0 AND out MATCHES "panels: 1 content")
run(census-test --part 0/1 ${WORK}/both.txt --jobs 2)
expect("the census test shoots a failed shot again and fails naming it" status EQUAL 1
  AND out MATCHES "shooting 1 panel\\(s\\) again: crashes"
  AND out MATCHES "  crashes: failed \\(exit 139, no state line\\)"
  AND out MATCHES "panels: 1 content")

run(i18n-misses --part 0/1 ${WORK}/good.txt --jobs 2 --gate de)
expect("the miss gate over a good shot passes" status EQUAL 0 AND out MATCHES "de 0 misses")
run(i18n-misses --part 0/1 ${WORK}/both.txt --jobs 2 --gate de)
expect("a failed shot fails the miss gate though it recorded no miss" status EQUAL 1
  AND out MATCHES "de 0 misses" AND out MATCHES "de shot: crashes failed exit 139"
  AND out MATCHES "FAILED: 1 run\\(s\\) did not finish")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
