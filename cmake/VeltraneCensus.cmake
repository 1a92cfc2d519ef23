# The census of the panel catalogue (scripts/census-test) as ctest tests: census.catalogue
# lists the catalogue once, then census.part<K> shoots every N-th panel of it from the K-th.
# In parts the census runs beside the other tests, spread over the run like them, instead
# of holding every core for itself after them; short parts (about four panels) keep the
# long test shards first in ctest's order and fill the run's end evenly.
set(VELTRANE_CENSUS_PARTS 62 CACHE STRING "How many ctest tests the panel census runs as")
# Each panel spends most of its seconds waiting on its stand-in and its shot's settling.
set(VELTRANE_CENSUS_PART_JOBS 2 CACHE STRING "Panels a census part opens at a time")

function(veltrane_add_census)
  set(ids ${CMAKE_BINARY_DIR}/census/catalogue.txt)
  set(env "VELTRANE_TERMINAL_BIN=$<TARGET_FILE:veltrane-dorizar>"
          "VELTRANE_STANDIN_BIN=$<TARGET_FILE:veltrane-backend-standin>"
          "VELTRANE_STANDIN_SESSION_CLOCK=${VELTRANE_TEST_SESSION_CLOCK}")
  add_test(NAME census.catalogue
    COMMAND ${CMAKE_COMMAND} -E env ${env} ${PROJECT_SOURCE_DIR}/scripts/census-test --catalogue ${ids})
  set_tests_properties(census.catalogue PROPERTIES LABELS census FIXTURES_SETUP census_catalogue TIMEOUT 120)
  # The census itself can fail: a broken answer or an unanswered request fails a panel.
  add_test(NAME CensusBrokenAnswerTest.FailsOnAWrongShapeAndAnUnansweredRequest
    COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} -DVELTRANE_SOURCE=${PROJECT_SOURCE_DIR}
      -DWORK=${CMAKE_BINARY_DIR}/census-broken-answer-test -P ${PROJECT_SOURCE_DIR}/cmake/tests/CensusBrokenAnswerTest.cmake)
  set_tests_properties(CensusBrokenAnswerTest.FailsOnAWrongShapeAndAnUnansweredRequest PROPERTIES LABELS census
    TIMEOUT 300)
  math(EXPR last "${VELTRANE_CENSUS_PARTS} - 1")
  foreach(part RANGE ${last})
    add_test(NAME census.part${part}
      COMMAND ${CMAKE_COMMAND} -E env ${env} ${PROJECT_SOURCE_DIR}/scripts/census-test
        --part ${part}/${VELTRANE_CENSUS_PARTS} ${ids} --jobs ${VELTRANE_CENSUS_PART_JOBS})
    set_tests_properties(census.part${part} PROPERTIES LABELS census FIXTURES_REQUIRED census_catalogue
      PROCESSORS ${VELTRANE_CENSUS_PART_JOBS} TIMEOUT 600)
    # Among the shards of about as many cases, where no cost data orders them.
    veltrane_fallback_test_cost(census.part${part} 10)
  endforeach()
endfunction()
