# Builds a small program with veltrane_build_stamp in a git repository of its own, through
# the project's compiler launcher (ccache), and checks the stamp it prints: a build with
# nothing changed keeps it; an edited source, a new file and a new commit each give a new
# one; the commit is followed; a test file changes nothing; a fresh clone of the same commit
# gets a stamp of its own, not the cache's.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -DCXX=<compiler> -DLAUNCHER=<a|b|...> -P BuildStampTest.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LAUNCHER "${LAUNCHER}")
foreach(variable GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY)
  unset(ENV{${variable}})
endforeach()
find_program(git_program git REQUIRED)
set(failures 0)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "failed (${failed}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

function(git repository)
  run(${git_program} -C ${repository} -c user.name=probe -c user.email=probe@localhost -c commit.gpgsign=false ${ARGN})
endfunction()

# build_and_read(<out> <repository>): builds the probe and reads "<date time>|<commit>".
function(build_and_read out repository)
  if(NOT EXISTS ${repository}/build/build.ninja)
    # Called directly: passed through run(), the launcher list would fall apart.
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${repository} -B ${repository}/build -G Ninja
      -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}"
      RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(failed)
      message(FATAL_ERROR "configuring the probe failed:\n${said}")
    endif()
  endif()
  run(${CMAKE_COMMAND} --build ${repository}/build)
  execute_process(COMMAND ${repository}/build/probe OUTPUT_VARIABLE printed RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the probe failed: ${failed}")
  endif()
  set(${out} ${printed} PARENT_SCOPE)
endfunction()

function(commit_of out repository)
  execute_process(COMMAND ${git_program} -C ${repository} rev-parse --short=12 HEAD OUTPUT_VARIABLE hash
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} ${hash} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

# The stamp's time counts whole seconds.
function(next_second)
  run(${CMAKE_COMMAND} -E sleep 1.1)
endfunction()

set(repo ${WORK}/probe)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${repo}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(StampProbe CXX)
include(${VELTRANE_SOURCE}/cmake/VeltraneBuildStamp.cmake)
add_executable(probe app/main.cpp)
veltrane_build_stamp(probe \${CMAKE_BINARY_DIR}/Texts.cpp WATCH \${CMAKE_SOURCE_DIR}/app)
")
file(WRITE ${repo}/app/main.cpp "#include <cstdio>
namespace veltrane::build_stamp {
extern const char kDateTime[];
extern const char kCommit[];
}
int main() { std::printf(\"%s|%s\", veltrane::build_stamp::kDateTime, veltrane::build_stamp::kCommit); }
")
file(WRITE ${repo}/app/tests/notes.txt "first\n")
file(WRITE ${repo}/.gitignore "/build/\n")
git(${WORK} init -q probe)
git(${repo} add -A)
git(${repo} commit -q -m first)
commit_of(first ${repo})

build_and_read(built ${repo})
set(month "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)")
expect("the stamp is a date and time in __DATE__ __TIME__ form and the commit (${built})"
  built MATCHES "^${month} [ 123][0-9] [0-9][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\|${first}$")

next_second()
build_and_read(again ${repo})
expect("a build with nothing changed keeps its stamp" again STREQUAL built)

file(APPEND ${repo}/app/main.cpp "// edited\n")
build_and_read(edited ${repo})
expect("an edited source gives a new stamp (${edited})" NOT edited STREQUAL built)
expect("  of the same commit" edited MATCHES "\\|${first}$")

next_second()
file(WRITE ${repo}/app/added.txt "added\n")
build_and_read(added ${repo})
expect("a new file gives a new stamp (${added})" NOT added STREQUAL edited)

next_second()
file(APPEND ${repo}/app/tests/notes.txt "second\n")
build_and_read(tested ${repo})
expect("a test file changes nothing" tested STREQUAL added)

git(${repo} add -A)
git(${repo} commit -q -m second)
commit_of(second ${repo})
build_and_read(committed ${repo})
expect("a new commit gives a new stamp with that commit (${committed})"
  committed MATCHES "\\|${second}$" AND NOT committed STREQUAL tested)

next_second()
git(${WORK} clone -q ${repo} clone)
build_and_read(cloned ${WORK}/clone)
expect("a fresh clone of that commit gets a stamp of its own (${cloned})"
  cloned MATCHES "\\|${second}$" AND NOT cloned STREQUAL committed)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
