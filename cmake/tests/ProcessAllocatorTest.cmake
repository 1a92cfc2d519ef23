# The terminal takes malloc and free from mimalloc only if it names mimalloc among its own
# libraries, ahead of the C library: the dynamic loader takes each symbol from the first
# library in that order that has it. Through the engine's library alone, mimalloc would come
# after the C library, and glibc's malloc would serve the process.
#   cmake -DPROGRAM=<terminal executable> -P ProcessAllocatorTest.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND readelf --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
list(TRANSFORM needed REPLACE "Shared library: \\[([^]]+)\\]" "\\1")
list(FIND needed libc.so.6 c_library)
set(allocator -1)
foreach(library IN LISTS needed)
  if(library MATCHES "^libmimalloc\\.so")
    list(FIND needed ${library} allocator)
    break()
  endif()
endforeach()
if(allocator LESS 0 OR c_library LESS 0 OR allocator GREATER c_library)
  list(JOIN needed "\n  " named)
  message(FATAL_ERROR "${PROGRAM} does not name mimalloc ahead of the C library; its libraries:\n  ${named}")
endif()
