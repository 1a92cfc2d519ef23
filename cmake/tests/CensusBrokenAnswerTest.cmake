# scripts/census-test over one series panel, each time against a fresh stand-in: on the
# stand-in's own answers it passes; answered with a document of the wrong shape, or with a
# request of the panel left unanswered, it fails naming the panel and why.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P CensusBrokenAnswerTest.cmake
# (VELTRANE_TERMINAL_BIN and VELTRANE_STANDIN_BIN in the environment, as the census has them)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

set(panel australiaRate)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/ids.txt "${panel}\n")
# Valid JSON, but none of the fields the series panel reads.
file(WRITE ${WORK}/wrong-shape/panels_australia-rate.json "{\"rows\": \"not a list\"}\n")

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

census(status output "VELTRANE_CENSUS_FAULTS=/api/panels/market-status=404")
expect("a request the stand-in did not answer fails the panel though it painted"
  status EQUAL 1 AND output MATCHES "  ${panel}: made requests its stand-in did not answer"
  AND output MATCHES "unanswered: /api/panels/market-status")

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
