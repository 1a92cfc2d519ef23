# Runs cmake/FolderCache.sh as the build does, with a step that counts its runs and writes
# a folder from an input file, in two clones: the second clone takes the first one's folder
# without running the step, and a stale file of its own folder goes; a changed input or a
# changed tool runs the step again; a failing step leaves nothing in the cache.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P FolderCacheTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
set(cache ${WORK}/cache)
set(runs ${WORK}/runs.txt)
file(WRITE ${runs} "")
file(WRITE ${WORK}/tool "a tool outside the clones\n")

foreach(clone IN ITEMS one two)
  # The step: writes <folder>/out.txt from <input>, or fails when the input says "fail".
  file(WRITE ${WORK}/${clone}/step "#!/bin/sh\necho run >>'${runs}'\n"
    "grep -q fail \"$1\" && exit 3\nmkdir -p \"$2\" && cp \"$1\" \"$2/out.txt\"\n")
  file(CHMOD ${WORK}/${clone}/step PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE ${WORK}/${clone}/input.txt "alpha\n")
endforeach()

# step_in(<out> <clone>): runs the step through the cache; <out> gets the exit status.
function(step_in out clone)
  set(folder ${WORK}/${clone}/build/written)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELTRANE_FOLDER_CACHE=${cache}
      ${VELTRANE_SOURCE}/cmake/FolderCache.sh ${WORK}/${clone} ${folder}
      --input ${WORK}/${clone}/step --input ${WORK}/${clone}/input.txt --tool ${WORK}/tool
      -- ${WORK}/${clone}/step ${WORK}/${clone}/input.txt ${folder}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(${out} ${status} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

step_in(status one)
line_count(count ${runs})
file(READ ${WORK}/one/build/written/out.txt first)
expect("the first clone runs the step" status EQUAL 0 AND count EQUAL 1 AND first STREQUAL "alpha\n")

file(WRITE ${WORK}/two/build/written/stale.txt "left from an earlier build\n")
step_in(status two)
line_count(count ${runs})
file(READ ${WORK}/two/build/written/out.txt second)
expect("the second clone takes the cached folder without running the step"
  status EQUAL 0 AND count EQUAL 1 AND second STREQUAL "alpha\n")
expect("  and the folder is the cached one whole" NOT EXISTS ${WORK}/two/build/written/stale.txt)

file(WRITE ${WORK}/two/input.txt "omega\n")
step_in(status two)
line_count(count ${runs})
file(READ ${WORK}/two/build/written/out.txt changed)
expect("a changed input runs the step again" status EQUAL 0 AND count EQUAL 2 AND changed STREQUAL "omega\n")

file(WRITE ${WORK}/tool "the same tool, upgraded: another size\n")
step_in(status one)
line_count(count ${runs})
file(READ ${WORK}/one/build/written/out.txt again)
expect("a changed tool runs the step again" status EQUAL 0 AND count EQUAL 3 AND again STREQUAL "alpha\n")

foreach(clone IN ITEMS one two)
  file(WRITE ${WORK}/${clone}/input.txt "fail\n")
  step_in(status ${clone})
  set(status_${clone} ${status})
endforeach()
line_count(count ${runs})
expect("a failing step passes its status on and is not cached"
  status_one EQUAL 3 AND status_two EQUAL 3 AND count EQUAL 5)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
