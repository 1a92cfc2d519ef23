# The two steps of veltrane_build_stamp (cmake/VeltraneBuildStamp.cmake), run with -P:
#   VELTRANE_STAMP_STEP=commit  writes the clone's commit to VELTRANE_STAMP_OUTPUT, only when
#                               it differs from what the file holds
#   VELTRANE_STAMP_STEP=source  writes the stamp's source with the commit from
#                               VELTRANE_STAMP_COMMIT and the time now (SOURCE_DATE_EPOCH
#                               when set, for reproducible builds)
if(VELTRANE_STAMP_STEP STREQUAL "commit")
  set(commit unknown)
  find_program(git_program git)
  if(git_program)
    execute_process(COMMAND ${git_program} -C ${VELTRANE_STAMP_CLONE} rev-parse --short=12 HEAD
      OUTPUT_VARIABLE answer ERROR_QUIET RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND answer MATCHES "^[0-9a-f]+$")
      set(commit ${answer})
    endif()
  endif()
  file(CONFIGURE OUTPUT ${VELTRANE_STAMP_OUTPUT} CONTENT "${commit}\n")
elseif(VELTRANE_STAMP_STEP STREQUAL "source")
  file(STRINGS ${VELTRANE_STAMP_COMMIT} commit LIMIT_COUNT 1)
  string(TIMESTAMP month "%b")
  string(TIMESTAMP day "%d")
  string(TIMESTAMP rest "%Y %H:%M:%S")
  # __DATE__ pads the day with a space, not a zero.
  string(REGEX REPLACE "^0" " " day "${day}")
  file(WRITE ${VELTRANE_STAMP_OUTPUT}
    "// Written by cmake/WriteBuildStamp.cmake for each new build.\n"
    "namespace veltrane::build_stamp {\n"
    "extern const char kDateTime[] = \"${month} ${day} ${rest}\";\n"
    "extern const char kCommit[] = \"${commit}\";\n"
    "} // namespace veltrane::build_stamp\n")
else()
  message(FATAL_ERROR "WriteBuildStamp.cmake: VELTRANE_STAMP_STEP is 'commit' or 'source'")
endif()
