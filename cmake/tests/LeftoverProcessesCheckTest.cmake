# scripts/lib/check-leftover-processes: a process that carries the run's mark, runs in the
# run's session or holds the run file, whatever its environment, and outlives the tests fails
# the check, is named and is ended; one that ends in time, or carries another run's mark,
# does not.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P LeftoverProcessesCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(RANDOM LENGTH 12 mark)
set(check ${VELTRANE_SOURCE}/scripts/lib/check-leftover-processes)

# start(<what> <mark> <seconds>): a sleep in the background carrying <mark>; its pid in <what>.pid.
function(start what run_mark seconds)
  execute_process(COMMAND bash -c
    "VELTRANE_TEST_RUN_MARK=${run_mark} setsid sleep ${seconds} </dev/null >/dev/null 2>&1 & echo $! >${WORK}/${what}.pid")
endfunction()

# alive(<out> <what>): whether the process runs (a zombie waiting for its reaper does not).
function(alive out what)
  file(READ ${WORK}/${what}.pid pid)
  string(STRIP "${pid}" pid)
  execute_process(COMMAND bash -c "state=$(awk '{print $3}' /proc/${pid}/stat 2>/dev/null); [[ -n $state && $state != Z ]]"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(nothing "")
start(other other-${mark} 60)
start(short ${mark} 1)
execute_process(COMMAND env VELTRANE_LEFTOVER_GRACE_S=4 bash ${check} ${mark}
  RESULT_VARIABLE status OUTPUT_VARIABLE output)
expect("a marked process that ends within the grace passes, another run's mark is not this run's"
  status EQUAL 0 AND output STREQUAL nothing)
alive(other_alive other)
expect("another run's process is left alone" other_alive)

start(leftover ${mark} 60)
execute_process(COMMAND env VELTRANE_LEFTOVER_GRACE_S=0 bash ${check} ${mark}
  RESULT_VARIABLE status OUTPUT_VARIABLE output)
expect("a marked process still running fails the check" status EQUAL 1)
expect("the leftover is named with its command line" output MATCHES "still running after the tests:\n +[0-9]+ sleep 60")
execute_process(COMMAND sleep 0.2)
alive(leftover_alive leftover)
expect("the leftover is ended" NOT leftover_alive)

# A process of the run's session given a bare environment: the session, not the mark, finds it.
execute_process(COMMAND bash -c
  "setsid --wait bash -c 'echo $$ >${WORK}/run; env -i sleep 60 </dev/null >/dev/null 2>&1 & echo $! >${WORK}/bare.pid' </dev/null >/dev/null 2>&1")
execute_process(COMMAND env VELTRANE_LEFTOVER_GRACE_S=0 bash ${check} ${mark} ${WORK}/run
  RESULT_VARIABLE status OUTPUT_VARIABLE output)
expect("a process of the run's session without the mark fails the check" status EQUAL 1)
expect("the bare leftover is named with its command line" output MATCHES "still running after the tests:\n +[0-9]+ sleep 60")
execute_process(COMMAND sleep 0.2)
alive(bare_alive bare)
expect("the bare leftover is ended" NOT bare_alive)

# One that also left the session (as QProcess::startDetached does) still holds the run file.
execute_process(COMMAND bash -c
  "setsid env -i sleep 60 9<${WORK}/run </dev/null >/dev/null 2>&1 & echo $! >${WORK}/detached.pid")
execute_process(COMMAND env VELTRANE_LEFTOVER_GRACE_S=0 bash ${check} ${mark} ${WORK}/run
  RESULT_VARIABLE status OUTPUT_VARIABLE output)
expect("a process of its own session without the mark but with the run file fails the check" status EQUAL 1)
expect("the detached leftover is named" output MATCHES "still running after the tests:\n +[0-9]+ sleep 60")
execute_process(COMMAND sleep 0.2)
alive(detached_alive detached)
expect("the detached leftover is ended" NOT detached_alive)

file(READ ${WORK}/other.pid other_pid)
string(STRIP "${other_pid}" other_pid)
execute_process(COMMAND kill ${other_pid} OUTPUT_QUIET ERROR_QUIET)
if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
