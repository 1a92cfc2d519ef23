# Picture rows of the self-test manifest, each run once more on a broken input (an empty
# chart history, an unseeded journal): the pictures keep their frames' ink, so only the
# content conditions the rows state can fail them, and each must. The rows are read from
# the manifest, so a row that loses its condition fails here.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch> -DTERMINAL=<program> -DSHOTCHECK=<program>
#         -DSTANDIN=<program> -P ShotContentTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

set(manifest ${VELTRANE_SOURCE}/dorizar/selftest/tests/modes.tsv)
set(fixtures_dir dorizar/selftest/tests/fixtures)
file(REMOVE_RECURSE ${WORK})
# What breaks each row: "ROW|VARIABLE=VALUE ...|FIXTURE ...[|PICTURE ...]" (fixtures replace
# the row's own, "" keeps them; the pictures, by file name, are those the input breaks, all
# with a condition when none are named); a variable replaces the row's own of that name. Charts get an empty
# history (a payload, or no synthetic bars), one stamped at a single time or one of negative
# prices, journals no trades or levels, the answer-fed panels an answer with no rows, the
# dialogs, strips, cards and the chat the modes fill themselves nothing of their fixture,
# the order ticket no order, the splash no version, the source page too little height, the
# macro sheet one series short, the preset workspace another preset, and the rows beside a
# stand-in its faults on the paths they read.
set(book "VELTRANE_SHOT_EMPTY_BOOK=1")
set(history "VELTRANE_SHOT_EMPTY_HISTORY=1")
set(fixture "VELTRANE_SHOT_EMPTY_FIXTURE=1")
set(one_time "VELTRANE_SHOT_ONE_TIME_HISTORY=1")
set(breakers
  "CHARTV3SHOT|VELTRANE_CHARTV3SHOT_JSON=empty-chart.json|${fixtures_dir}/empty-chart.json"
  "LEVELSSHOT|VELTRANE_CHARTV3SHOT_JSON=empty-chart.json|${fixtures_dir}/empty-chart.json"
  "JOURNALSHOT|${book}|"
  "REPORTCARDSHOT|${book}|"
  "PLAYBOOKEDGESHOT|${book}|"
  "FILLBOARDTEST|${book}|"
  "LEVELSCORECARDSHOT|${book}|"
  "GEXEXPTEST|VELTRANE_GEXEXPTEST_BODY=empty-gex-expiries.json|${fixtures_dir}/empty-gex-expiries.json"
  "GEXPROFILESHOT|VELTRANE_GEXPROFILESHOT_LIVEJSON=empty-gex-profile.json|${fixtures_dir}/empty-gex-profile.json"
  "GEXPROFILESHOT_INTERACT|VELTRANE_GEXPROFILESHOT_LIVEJSON=empty-gex-profile.json|${fixtures_dir}/empty-gex-profile.json"
  "PATTERNMEMORYTEST|VELTRANE_PATTERNMEMORYTEST_BODY=empty-pattern-answer.json|${fixtures_dir}/empty-pattern-answer.json"
  "SECTORTRACESHOT|VELTRANE_SECTORTRACESHOT_JSON=empty-sectors.json|${fixtures_dir}/empty-sectors.json"
  "MARQUEESHOT|VELTRANE_MARQUEESHOT_SYMBOLS=|"
  "SECTORSHOT|VELTRANE_SECTORSHOT_JSON=empty-sectors.json|${fixtures_dir}/empty-sectors.json"
  "FREDSHOT|VELTRANE_FREDSHOT_JSON=empty-answer.json|${fixtures_dir}/empty-answer.json"
  "GEXPROJTEST|VELTRANE_GEXPROJTEST_BODY=empty-answer.json|${fixtures_dir}/empty-answer.json"
  "HEDGETAPETEST|VELTRANE_HEDGETAPETEST_BODY=empty-answer.json|${fixtures_dir}/empty-answer.json ${fixtures_dir}/hedge-prints.json"
  "CHARTV3SHOT_GAMMA|VELTRANE_CHARTV3SHOT_JSON=empty-chart.json|${fixtures_dir}/empty-chart.json ${fixtures_dir}/chart-gex-levels.json ${fixtures_dir}/chart-depth.json"
  "GEXSHOT|${history}|"
  "GEXSHOT_STATUS|${history}|"
  "CHARTGRIDSHOT|${history}|"
  "CHARTGRIDSHOT_6x3|${history}|"
  "TPOSHOT|VELTRANE_TPOSHOT_JSON=empty-chart.json VELTRANE_TPOSHOT_NOINJECT=1|${fixtures_dir}/empty-chart.json|tpo.png tpo_hover.png"
  "FPSHOT|VELTRANE_FPSHOT_JSON=empty-chart.json|${fixtures_dir}/empty-chart.json"
  "DOMSHOT|${book} ${history}|"
  "DOMSHOT_CRYPTO_FULL|${book} ${history}|"
  "PNLSHOT|${book}|"
  "WALLBOARDSHOT|${history}|"
  "LINKSHOT|${history}|"
  "LINKSHOT_GRID|${history}|"
  "PLAYBOOKSHOT|${book}|"
  "GAMEFILMSHOT|${history}||gamefilm.png gamefilm_ready.png gamefilm_depth.png gamefilm_depth_scrub.png gamefilm_sim.png gamefilm_scorecard.png gamefilm_badges.png gamefilm_clockclip.png gamefilm_blind.png gamefilm_notape.png gamefilm_barreplay.png"
  "RETRADETEST|${book}|"
  "EVALWINDOWTEST|${history}|"
  "WINDTUNNELTEST|${history}|"
  "PACKETSHOT|${history}|"
  "COMMANDERSHOT|${book}||commander.png"
  "CLIPEXPORTTEST|${history}|"
  "CONNECTIONSSHOT|${fixture}|"
  "PANELSHOT|VELTRANE_PANELSHOT_TICKET=|"
  "ALIVELAYERSHOT|${fixture}|"
  "SPOTLIGHTSHOT|${fixture}|"
  "SPLASHSHOT|VELTRANE_SPLASHSHOT_VERSION=|"
  "DIALOGSHOT|${fixture}|"
  "DIALOGSHOT_POSITIONS|${book}|"
  "DIALOGSHOT_LOG_VIEWER|${fixture}|"
  "DIALOGSHOT_NEWS_FEED|VELTRANE_DIALOGSHOT_JSON=empty-answer.json|${fixtures_dir}/empty-answer.json"
  "DIALOGSHOT_STRATEGY_BUILDER|${history}|"
  "DIALOGSHOT_TWAP_SLICER|${fixture}|"
  "DIALOGSHOT_WALKFORWARD|${history}|"
  "DIALOGSHOT_DATA_SOURCES|VELTRANE_DIALOGSHOT_SIZE=600x300|"
  "CHARTV3SHOT|VELTRANE_CHARTV3SHOT_JSON=negative-price-chart.json|${fixtures_dir}/negative-price-chart.json"
  "CHARTV3SHOT|VELTRANE_CHARTV3SHOT_JSON=one-time-chart.json|${fixtures_dir}/one-time-chart.json"
  "CHARTOPENTEST|${fixture}|"
  "CHATSHOT|${fixture}|"
  "CHATSHOT_LIGHT|${fixture}|"
  "CODEXSHOT|${fixture}|"
  "CONTRACTSPECSSHOT|${fixture}|"
  "EDGARSHEETTEST_RENDER|VELTRANE_STANDIN_FAULTS=/api/panels/buyback-filings=404,/api/panels/spinoff-filings=404,/api/panels/bond-issuance=404,/api/panels/bankruptcy-filings=404,/api/panels/restatement-filings=404,/api/panels/going-concern=404,/api/panels/material-weakness=404|"
  "MACDSHOT|${history}|"
  "MACROSHEETSHOT|VELTRANE_MACROSHEET_DIR=@OUT@/work|${fixtures_dir}/macrosheet/crude-exports.json ${fixtures_dir}/macrosheet/crude-imports.json ${fixtures_dir}/macrosheet/crude-production.json ${fixtures_dir}/macrosheet/cushing-stocks.json ${fixtures_dir}/macrosheet/diesel-price.json ${fixtures_dir}/macrosheet/distillate-production.json ${fixtures_dir}/macrosheet/electricity-retail-price.json ${fixtures_dir}/macrosheet/gasoline-production.json ${fixtures_dir}/macrosheet/natgas-price.json ${fixtures_dir}/macrosheet/propane-stocks.json"
  "PRESETSHOT|${one_time}|"
  "PRESETWS|VELTRANE_PRESETWS=launch|"
  "RISKLOCKSHOT|${fixture}|"
  "SOUNDLABSHOT|${fixture}|"
  "TRENDARCHITECTSHOT|${history}|"
  "VOLTERMSHOT|VELTRANE_STANDIN_FAULTS=/api/global/us_indices/daily_prices/VIX6M_History.csv=404,/api/global/us_indices/daily_prices/VIX1Y_History.csv=404|"
  "WINDTUNNELSHOT|VELTRANE_STANDIN_FAULTS=/api/chart=404|"
)
set(expected_pictures 102)

set(tried 0)
foreach(breaker IN LISTS breakers)
  string(REPLACE "|" ";" breaker "${breaker}")
  list(GET breaker 0 row_name)
  list(GET breaker 1 broken_variables)
  list(LENGTH breaker length)
  set(broken_fixtures "")
  if(length GREATER 2)
    list(GET breaker 2 broken_fixtures)
  endif()
  set(broken_pictures "")
  if(length GREATER 3)
    list(GET breaker 3 broken_pictures)
    string(REPLACE " " ";" broken_pictures "${broken_pictures}")
  endif()
  file(STRINGS ${manifest} row REGEX "^${row_name}\t")
  if(NOT row)
    expect("the manifest has a row ${row_name}" FALSE)
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 mode)
  list(GET fields 1 variables)
  list(GET fields 2 fixtures)
  list(GET fields 7 pictures)
  string(REPLACE " " ";" assignments "${broken_variables}")
  foreach(assignment IN LISTS assignments)
    string(REGEX REPLACE "=.*" "" name "${assignment}")
    string(REGEX REPLACE " ?${name}=[^ ]*" "" variables "${variables}")
  endforeach()
  string(APPEND variables " ${broken_variables}")
  if(broken_fixtures)
    set(fixtures "${broken_fixtures}")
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
    get_filename_component(picture_name ${picture} NAME)
    if(broken_pictures AND NOT picture_name IN_LIST broken_pictures)
      continue()
    endif()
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
    message(STATUS "${mode} broken, ${picture_name}: ${status}\n${verdict}${errors}")
    expect("${mode}'s ${picture_name} passes on ink and fails on its content when the input is broken"
      status EQUAL 1 AND verdict MATCHES "PASS [^\n]*(nonbgfrac|topcolorfrac|ink)=" AND verdict MATCHES "FAIL [^\n]* content: ")
    math(EXPR tried "${tried} + 1")
  endforeach()
endforeach()
expect("every picture with a content condition was tried (${expected_pictures})" tried EQUAL expected_pictures)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
