# The chart pictures' rows of the self-test manifest, each run once more on an empty chart
# history: the picture still has its frame's ink, so only the content conditions the rows
# state can fail it, and they must. The rows are read from the manifest, so a row that
# loses its condition fails here.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch> -DTERMINAL=<program> -DSHOTCHECK=<program>
#         -DSTANDIN=<program> -P ShotContentTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

set(manifest ${VELTRANE_SOURCE}/dorizar/selftest/tests/modes.tsv)
set(empty dorizar/selftest/tests/fixtures/empty-chart.json)
file(REMOVE_RECURSE ${WORK})
file(STRINGS ${manifest} rows REGEX "^(CHARTV3SHOT|LEVELSSHOT)\t")

# broken(<row> <variables to add>): the row with the empty history as its chart fixture.
set(broken_rows "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "\t.*" "" mode "${row}")
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 1 variables)
  list(GET fields 2 fixtures)
  string(REGEX REPLACE " ?VELTRANE_CHARTV3SHOT_JSON=[^ ]*" "" variables "${variables}")
  string(APPEND variables " VELTRANE_CHARTV3SHOT_JSON=empty-chart.json")
  list(REMOVE_AT fields 1 2)
  list(INSERT fields 1 "${variables}" "${empty}")
  list(JOIN fields "\t" broken)
  string(APPEND broken_rows "${broken}\n")
  list(APPEND modes ${mode})
endforeach()
file(WRITE ${WORK}/modes.tsv "${broken_rows}")
list(LENGTH modes count)
expect("both chart rows are in the manifest" count EQUAL 2)

foreach(mode IN LISTS modes)
  execute_process(COMMAND bash ${VELTRANE_SOURCE}/scripts/selftest-mode --exe ${TERMINAL} --shotcheck ${SHOTCHECK}
      --standin ${STANDIN} --manifest ${WORK}/modes.tsv --out ${WORK}/${mode} ${mode}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message(STATUS "${mode} on an empty history: ${status}\n${output}")
  expect("${mode} on an empty history fails its picture by its content"
    status EQUAL 1 AND output MATCHES "FAIL [^\n]* content: bars=0, needs bars>=20"
    AND output MATCHES "RESULT VELTRANE_${mode} FAIL \\(picture ")
endforeach()

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
