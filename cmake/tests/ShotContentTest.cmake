# Picture rows of the self-test manifest, each run once more on a broken input (an empty
# chart history, an unseeded journal): the pictures keep their frames' ink, so only the
# content conditions the rows state can fail them, and each must. The rows are read from
# the manifest, so a row that loses its condition fails here.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch> -DTERMINAL=<program> -DSHOTCHECK=<program>
#         -DSTANDIN=<program> -P ShotContentTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

set(manifest ${VELTRANE_SOURCE}/dorizar/selftest/tests/modes.tsv)
file(REMOVE_RECURSE ${WORK})
file(STRINGS ${manifest} rows REGEX "^(CHARTV3SHOT|LEVELSSHOT|JOURNALSHOT|REPORTCARDSHOT|PLAYBOOKEDGESHOT)\t")
# What breaks each row: the chart rows get an empty history, the journal rows no trades.
set(chart_fixture dorizar/selftest/tests/fixtures/empty-chart.json)
set(chart_variables "VELTRANE_CHARTV3SHOT_JSON=empty-chart.json")
set(book_variables "VELTRANE_SHOT_EMPTY_BOOK=1")

set(tried 0)
foreach(row IN LISTS rows)
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 mode)
  list(GET fields 1 variables)
  list(GET fields 2 fixtures)
  list(GET fields 7 pictures)
  if(mode MATCHES "^(CHARTV3|LEVELS)SHOT$")
    string(REGEX REPLACE " ?VELTRANE_CHARTV3SHOT_JSON=[^ ]*" "" variables "${variables}")
    string(APPEND variables " ${chart_variables}")
    set(fixtures ${chart_fixture})
  else()
    string(APPEND variables " ${book_variables}")
  endif()
  # Whatever the mode's own exit says, its pictures are judged below.
  list(REMOVE_AT fields 1 2)
  list(INSERT fields 1 "${variables}" "${fixtures}")
  list(JOIN fields "\t" broken)
  file(WRITE ${WORK}/${mode}.tsv "${broken}\n")
  execute_process(COMMAND bash ${VELTRANE_SOURCE}/scripts/selftest-mode --exe ${TERMINAL} --shotcheck ${SHOTCHECK}
      --standin ${STANDIN} --manifest ${WORK}/${mode}.tsv --out ${WORK}/${mode} ${mode}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE " " ";" specs "${pictures}")
  foreach(spec IN LISTS specs)
    if(NOT spec MATCHES ":needs=")
      continue()
    endif()
    string(REPLACE "@OUT@" "${WORK}/${mode}" spec "${spec}")
    string(REPLACE ":" ";" parts "${spec}")
    list(POP_FRONT parts picture test)
    set(options "")
    foreach(option IN LISTS parts)
      string(FIND "${option}" "=" equals)
      string(SUBSTRING "${option}" 0 ${equals} name)
      math(EXPR after "${equals} + 1")
      string(SUBSTRING "${option}" ${after} -1 value)
      list(APPEND options --${name} ${value})
    endforeach()
    execute_process(COMMAND ${SHOTCHECK} --test ${test} --report ${WORK}/${mode}/output.txt ${options} ${picture}
      RESULT_VARIABLE status OUTPUT_VARIABLE verdict ERROR_VARIABLE errors)
    get_filename_component(name ${picture} NAME)
    message(STATUS "${mode} broken, ${name}: ${status}\n${verdict}${errors}")
    expect("${mode}'s ${name} passes on ink and fails on its content when the input is broken"
      status EQUAL 1 AND verdict MATCHES "PASS [^\n]*nonbgfrac" AND verdict MATCHES "FAIL [^\n]* content: ")
    math(EXPR tried "${tried} + 1")
  endforeach()
endforeach()
expect("every picture with a content condition was tried (10)" tried EQUAL 10)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
