# Runs cmake/MocCache.sh as AUTOMOC does, with a moc that counts its runs, on one header in
# two clones: the second clone takes the first one's output without running moc, with its
# dependency file naming its own folder; a changed included header runs moc again and its
# output follows the change; the first clone, unchanged, still gets its own output.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -DMOC=<moc> -DQT_INCLUDES=<a|b|...> -P MocCacheTest.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" QT_INCLUDES "${QT_INCLUDES}")
list(TRANSFORM QT_INCLUDES PREPEND -I)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
set(cache ${WORK}/cache)
set(runs ${WORK}/runs.txt)
file(WRITE ${WORK}/counting-moc "#!/bin/sh\necho run >>'${runs}'\nexec '${MOC}' \"$@\"\n")
file(CHMOD ${WORK}/counting-moc PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${runs} "")

foreach(clone IN ITEMS one two)
  file(WRITE ${WORK}/${clone}/Probe.h "#include <QObject>\n#include \"ProbeName.h\"\n"
    "class Probe : public QObject {\n    Q_OBJECT\n    Q_CLASSINFO(\"probe\", PROBE_NAME)\n};\n")
  file(WRITE ${WORK}/${clone}/ProbeName.h "#define PROBE_NAME \"alpha\"\n")
  file(MAKE_DIRECTORY ${WORK}/${clone}/build)
endforeach()

# moc_of(<out> <clone>): runs the cache on the clone's header; <out> gets the output's text.
function(moc_of out clone)
  set(folder ${WORK}/${clone})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELTRANE_MOC_CACHE=${cache}
      ${VELTRANE_SOURCE}/cmake/MocCache.sh ${WORK}/counting-moc ${folder}
      -I${folder} ${QT_INCLUDES}
      --output-dep-file -o ${folder}/build/moc_Probe.cpp ${folder}/Probe.h
    RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "MocCache.sh failed (${failed}): ${said}")
  endif()
  file(READ ${folder}/build/moc_Probe.cpp text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

moc_of(first one)
line_count(count ${runs})
expect("the first clone runs moc" count EQUAL 1 AND first MATCHES "alpha")

moc_of(second two)
line_count(count ${runs})
expect("the second clone takes the cached output without moc" count EQUAL 1 AND second STREQUAL first)
file(READ ${WORK}/two/build/moc_Probe.cpp.d dependencies)
expect("  and its dependency file names the second clone"
  dependencies MATCHES "${WORK}/two/ProbeName.h" AND NOT dependencies MATCHES "${WORK}/one/")

file(WRITE ${WORK}/two/ProbeName.h "#define PROBE_NAME \"omega\"\n")
moc_of(changed two)
line_count(count ${runs})
expect("a changed included header runs moc again" count EQUAL 2 AND changed MATCHES "omega")

moc_of(again one)
expect("the first clone still gets its own output" again MATCHES "alpha" AND NOT again MATCHES "omega")

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
