# Checks of the build's script tests: each names what it shows and counts its failures in
# the caller's `failures`, so a script reports every check before it fails.

# expect(<what> <condition...>)
function(expect what)
  if(NOT (${ARGN}))
    message(SEND_ERROR "FAILED: ${what}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  else()
    message(STATUS "ok: ${what}")
  endif()
endfunction()

# line_count(<out> <file>): how many lines <file> holds (a script test's log of runs).
function(line_count out file)
  file(STRINGS ${file} lines)
  list(LENGTH lines count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# run_check(<script> <tree> <status_out> <output_out>): runs a source check over a scratch tree.
function(run_check script tree status_out output_out)
  execute_process(COMMAND bash ${script} ${tree} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${status_out} ${status} PARENT_SCOPE)
  set(${output_out} "${output}" PARENT_SCOPE)
endfunction()
