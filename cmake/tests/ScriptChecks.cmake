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

# census_peer_fakes(<bin>): the stand-in and the first-screen program the census scripts ask
# for, as fakes in <bin> beside the caller's own veltrane-dorizar: a stand-in that says where it
# listens and waits, and a first screen that fails (a census part never runs it). Makes all
# three executable.
function(census_peer_fakes bin)
  file(WRITE ${bin}/veltrane-backend-standin [=[#!/usr/bin/env bash
echo "veltrane-backend-standin listening http=http://127.0.0.1:9 ws=ws://127.0.0.1:9"
exec sleep 300
]=])
  file(WRITE ${bin}/dorizar_first_screen_tests "#!/usr/bin/env bash\nexit 1\n")
  foreach(program veltrane-dorizar veltrane-backend-standin dorizar_first_screen_tests)
    file(CHMOD ${bin}/${program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
endfunction()
