# Runs scripts/i18n-misses over every window a trader opens, against a terminal of its own
# that lists two windows beside one catalogue panel and paints the texts it is given: an
# English text or a wrong sense painted on a window fails the shown gate and is named, the
# same text on a window the wrong-sense list does not name is no wrong sense, a window
# that shows only its language passes, and the exemption file's rules exempt by window and
# pattern.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P ShownTextsCensusTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

# The shot modes as the census reads them: the window list, then per window a state line and
# the texts SHOWN_<id> holds ("|"-separated).
file(WRITE ${WORK}/bin/veltrane-dorizar [=[#!/usr/bin/env bash
if [[ -n ${VELTRANE_PANELSHOT_WINDOWS:-} ]]; then printf 'shell\nonAddJournalPanel\n' >"$VELTRANE_PANELSHOT_WINDOWS"; exit 0; fi
if [[ -n ${VELTRANE_PANELSHOT_LIST:-} ]]; then printf 'agSheet\n' >"$VELTRANE_PANELSHOT_LIST"; exit 0; fi
id=$VELTRANE_PANELSHOT_PANEL
printf 'panelshot: state %s content\n' "$id" >&2
var=SHOWN_$id
IFS='|' read -ra texts <<<"${!var:-}"
for text in "${texts[@]}"; do printf 'panelshot: text %s\n' "$text" >&2; done
]=])
census_peer_fakes(${WORK}/bin)
file(WRITE ${WORK}/ids.txt "agSheet\n")

function(census)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELTRANE_BIN_DIR=${WORK}/bin
      VELTRANE_TERMINAL_BIN=${WORK}/bin/veltrane-dorizar VELTRANE_STANDIN_BIN=${WORK}/bin/veltrane-backend-standin
      ${VELTRANE_SOURCE}/scripts/i18n-misses --part 0/1 ${WORK}/ids.txt --jobs 2 ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(ENV{SHOWN_agSheet} "農業")
set(ENV{SHOWN_shell} "取引|Close the selected position entirely")
set(ENV{SHOWN_onAddJournalPanel} "トレード")
census(--every-window --shown-gate ja)
expect("English painted on the desk fails the shown gate" status EQUAL 1
  AND out MATCHES "FAILED: 1 text\\(s\\) shown in English or in a wrong sense")
expect("the English is named with its window"
  out MATCHES "ja shown in English: shell\tClose the selected position entirely")
expect("every window was read beside the catalogue" out MATCHES "english 1 texts in 1 panels")

census(--shown-gate ja)
expect("without every window the catalogue alone is read" status EQUAL 0 AND out MATCHES "english 0 texts")

set(ENV{SHOWN_shell} "取引")
set(ENV{SHOWN_onAddJournalPanel} "貿易")
census(--every-window --shown-gate ja)
expect("a wrong sense on its window fails the shown gate" status EQUAL 1
  AND out MATCHES "ja shown in a wrong sense: onAddJournalPanel\t貿易" AND out MATCHES "wrong sense 1 texts")

set(ENV{SHOWN_onAddJournalPanel} "トレード")
set(ENV{SHOWN_agSheet} "貿易")
census(--every-window --shown-gate ja)
expect("the same word on a window that means it is no wrong sense, and a clean desk passes"
  status EQUAL 0 AND out MATCHES "english 0 texts" AND out MATCHES "wrong sense 0 texts")

set(ENV{SHOWN_shell} "Close the selected position entirely")
census(--every-window ja)
expect("without the shown gate the run only reports" status EQUAL 0 AND out MATCHES "english 1 texts"
  AND out MATCHES "shown in English \\(not counted\\)")

# A rule by window and pattern exempts the texts of its window it matches ("*" any window's),
# beside the exact lines (an exact "*" line on every window); the same text on a window the
# rule does not name is counted.
file(WRITE ${WORK}/shown-exempt.txt "# names as the feed gives them\nshell\tre:^Granmoor .* plc$\n*\tre:^Ironvale \n# kept\nshell\tKeep the position exactly\n*\tHold the position flat\n")
set(ENV{VELTRANE_SHOWN_EXEMPT} ${WORK}/shown-exempt.txt)
set(ENV{SHOWN_shell} "Granmoor position plc|Ironvale position Corp|Keep the position exactly|Hold the position flat")
set(ENV{SHOWN_onAddJournalPanel} "Granmoor position plc|Ironvale position Corp|Hold the position flat")
set(ENV{SHOWN_agSheet} "農業")
census(--every-window --shown-gate ja)
expect("a window's rule, an every-window rule and an exact line exempt what they match, and no more"
  status EQUAL 1 AND out MATCHES "english 1 texts"
  AND out MATCHES "ja shown in English: onAddJournalPanel\tGranmoor position plc")
unset(ENV{VELTRANE_SHOWN_EXEMPT})

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
