# Findminiaudio: the single-header miniaudio library as the imported target miniaudio::miniaudio.
# Exactly one source file of a program defines MINIAUDIO_IMPLEMENTATION before including miniaudio.h.
find_path(miniaudio_INCLUDE_DIR miniaudio.h)

if(miniaudio_INCLUDE_DIR)
  file(STRINGS ${miniaudio_INCLUDE_DIR}/miniaudio.h miniaudio_version_lines
       REGEX "^#define MA_VERSION_(MAJOR|MINOR|REVISION) +[0-9]+")
  foreach(part MAJOR MINOR REVISION)
    string(REGEX REPLACE ".*MA_VERSION_${part} +([0-9]+).*" "\\1" miniaudio_${part} "${miniaudio_version_lines}")
  endforeach()
  set(miniaudio_VERSION ${miniaudio_MAJOR}.${miniaudio_MINOR}.${miniaudio_REVISION})
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(miniaudio REQUIRED_VARS miniaudio_INCLUDE_DIR VERSION_VAR miniaudio_VERSION)

if(miniaudio_FOUND AND NOT TARGET miniaudio::miniaudio)
  find_package(Threads REQUIRED)
  add_library(miniaudio::miniaudio INTERFACE IMPORTED)
  set_target_properties(miniaudio::miniaudio PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${miniaudio_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "Threads::Threads;${CMAKE_DL_LIBS};m")
endif()
mark_as_advanced(miniaudio_INCLUDE_DIR)
