# veltrane_build_stamp(<target> <source> WATCH <folders...>)
# Adds <source>, written into the build folder, to <target>. It defines
#   veltrane::build_stamp::kDateTime  the date and time it was written, local time, as
#                                     __DATE__ " " __TIME__ spell it ("Dec  6 2026 22:58:01")
#   veltrane::build_stamp::kCommit    the checked-out commit, "unknown" outside a git clone
# and is written again whenever the commit changes or a file under the WATCH folders (tests
# aside) is edited, added or removed: a rebuilt program never keeps an earlier build's stamp,
# and a build with nothing changed keeps its own. ccache hashes its text, so a stamp is never
# taken from the cache; it is its own small translation unit, so nothing else is recompiled.
set(VELTRANE_BUILD_STAMP_WRITER ${CMAKE_CURRENT_LIST_DIR}/WriteBuildStamp.cmake)

function(veltrane_build_stamp target source)
  cmake_parse_arguments(ARG "" "" "WATCH" ${ARGN})
  set(globs)
  foreach(folder IN LISTS ARG_WATCH)
    list(APPEND globs ${folder}/*)
  endforeach()
  file(GLOB_RECURSE watched CONFIGURE_DEPENDS LIST_DIRECTORIES false ${globs})
  list(FILTER watched EXCLUDE REGEX "/tests/")

  # git is asked on every build; the commit file is rewritten only when the answer changes,
  # and Ninja's restat then leaves the stamp alone.
  set(commit ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_commit.txt)
  add_custom_target(${target}_build_commit BYPRODUCTS ${commit}
    COMMAND ${CMAKE_COMMAND} -DVELTRANE_STAMP_STEP=commit -DVELTRANE_STAMP_CLONE=${PROJECT_SOURCE_DIR}
      -DVELTRANE_STAMP_OUTPUT=${commit} -P ${VELTRANE_BUILD_STAMP_WRITER}
    VERBATIM)
  add_dependencies(${target} ${target}_build_commit)

  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DVELTRANE_STAMP_STEP=source -DVELTRANE_STAMP_COMMIT=${commit}
      -DVELTRANE_STAMP_OUTPUT=${source} -P ${VELTRANE_BUILD_STAMP_WRITER}
    DEPENDS ${commit} ${watched} ${VELTRANE_BUILD_STAMP_WRITER}
    COMMENT "Writing the build stamp"
    VERBATIM)
  set_source_files_properties(${source} PROPERTIES GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${source})
endfunction()
