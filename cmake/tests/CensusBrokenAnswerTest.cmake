# scripts/census-test over one series panel, each time against a fresh stand-in: on the
# stand-in's own answers it passes; answered with a document of the wrong shape, with a
# request of the panel left unanswered, with sentinels the panel paints or with a value no
# market shows in a field it does not paint, it fails naming the panel and why.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P CensusBrokenAnswerTest.cmake
# (VELTRANE_TERMINAL_BIN and VELTRANE_STANDIN_BIN in the environment, as the census has them)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

set(panel australiaRate)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/ids.txt "${panel}\n")
# Valid JSON, but none of the fields the series panel reads.
file(WRITE ${WORK}/wrong-shape/panels_australia-rate.json "{\"rows\": \"not a list\"}\n")
# The series' own shape, every figure a sentinel and every date the epoch's month.
string(REPEAT "-9999.0," 11 points)
string(REPEAT "\"1970-01\"," 11 months)
file(WRITE ${WORK}/sentinels/panels_australia-rate.json
  "{\"as_of\":\"1970-01\",\"avg\":-9999.0,\"avg_label\":\"1Y AVG\",\"data_state\":\"live\",\"decimals\":2,"
  "\"mom\":-9999.0,\"mom_str\":\"mom\",\"prefix\":\"\",\"range_hi\":-9999.0,\"range_label\":\"52W\","
  "\"range_lo\":-9999.0,\"spark\":[${points}-9999.0],\"spark_dates\":[${months}\"1970-01\"],"
  "\"sub\":\"RBA cash rate · monthly\",\"suffix\":\"%\",\"up_is_good\":false,\"value\":-9999.0}\n")
# Sound in all it paints; a field it ignores holds a bar time of 1985.
file(WRITE ${WORK}/unpainted/panels_australia-rate.json
  "{\"as_of\":\"2026-12\",\"avg\":4.2,\"avg_label\":\"1Y AVG\",\"data_state\":\"live\",\"decimals\":2,"
  "\"mom\":-0.1,\"mom_str\":\"mom\",\"prefix\":\"\",\"range_hi\":4.5,\"range_label\":\"52W\","
  "\"range_lo\":4.1,\"spark\":[4.3,4.1],\"spark_dates\":[\"2026-11\",\"2026-12\"],"
  "\"sub\":\"RBA cash rate · monthly\",\"suffix\":\"%\",\"up_is_good\":false,\"value\":4.1,"
  "\"revisions\":[{\"time\":500000000,\"close\":4.1}]}\n")

# census(<status out> <output out> [VAR=value...]): the census of the one panel.
function(census status_out output_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN}
      bash ${VELTRANE_SOURCE}/scripts/census-test --part 0/1 ${WORK}/ids.txt --jobs 1
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message(STATUS "census ${ARGN}: ${status}\n${output}")
  set(${status_out} ${status} PARENT_SCOPE)
  set(${output_out} "${output}" PARENT_SCOPE)
endfunction()

census(status output)
expect("the stand-in's own answer is content" status EQUAL 0 AND output MATCHES "panels: 1 content")

census(status output VELTRANE_CENSUS_FIXTURES=${WORK}/wrong-shape)
expect("an answer of the wrong shape fails the panel as holding no data"
  status EQUAL 1 AND output MATCHES "  ${panel}: no-data")

census(status output VELTRANE_CENSUS_FIXTURES=${WORK}/sentinels)
expect("sentinels the panel paints fail it, named as painted"
  status EQUAL 1 AND output MATCHES "  ${panel}: impossible \\(holds: [^\n]*\"JAN 1970\": a date in 1970"
  AND output MATCHES "  ${panel}: impossible \\(holds: [^\n]*\"-9999\\.00\": a sentinel")

census(status output VELTRANE_CENSUS_FIXTURES=${WORK}/unpainted)
expect("a value no market shows in a field the panel does not paint fails it, named as answered"
  status EQUAL 1 AND output MATCHES "  ${panel}: impossible \\(holds: answer revisions\\[0\\]\\.time=500000000: a time stamp in 1985")

census(status output "VELTRANE_CENSUS_FAULTS=/api/panels/market-status=404")
expect("a request the stand-in did not answer fails the panel though it painted"
  status EQUAL 1 AND output MATCHES "  ${panel}: made requests its stand-in did not answer"
  AND output MATCHES "unanswered: /api/panels/market-status")

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
