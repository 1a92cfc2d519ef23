# ccache looks a compile up by its sources' text (the direct mode) only when none of the
# files it reads names the compiler's time-of-day macro, even in a comment: otherwise it
# runs the preprocessor on every compile, seconds a batch, in every fresh clone. The date
# macro ties a hit to the day, the timestamp macro to the file's time. The build stamp is
# written text for that reason. Fails naming each source or header that names one of them.
#   cmake -DVELTRANE_SOURCE=<clone> -P TimeMacroTextTest.cmake
cmake_minimum_required(VERSION 3.25)
set(found)
foreach(folder IN ITEMS dorizar engine tools sdk bench)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    ${VELTRANE_SOURCE}/${folder}/*.h ${VELTRANE_SOURCE}/${folder}/*.hpp
    ${VELTRANE_SOURCE}/${folder}/*.c ${VELTRANE_SOURCE}/${folder}/*.cpp ${VELTRANE_SOURCE}/${folder}/*.in)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "__(TIME|DATE|TIMESTAMP)__")
    if(lines)
      file(RELATIVE_PATH name ${VELTRANE_SOURCE} ${source})
      list(APPEND found ${name})
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " named)
  message(FATAL_ERROR "These name the compiler's date or time macros, which take ccache's "
    "direct hits from every compile that reads them:\n  ${named}")
endif()
