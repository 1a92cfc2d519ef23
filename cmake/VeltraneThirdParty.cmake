# The pinned third-party packages of the desktop: Qt Advanced Docking System (built
# against Qt 6), rapidfuzz-cpp and miniaudio. scripts/setup installs them into a cache
# prefix per pin and is the one place that names the pins, so it is asked for the folders.
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/setup --prefix-path
  OUTPUT_VARIABLE veltrane_dep_prefixes
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/setup)
list(PREPEND CMAKE_PREFIX_PATH ${veltrane_dep_prefixes})

# Searched afresh at every configure, so a new pin is picked up by an existing build folder.
unset(qtadvanceddocking_DIR CACHE)
unset(rapidfuzz_DIR CACHE)
unset(miniaudio_INCLUDE_DIR CACHE)

find_package(qtadvanceddocking 3.8.3 EXACT CONFIG)
find_package(rapidfuzz 3.3.2 EXACT CONFIG)
find_package(miniaudio 0.11.22 EXACT)
if(NOT qtadvanceddocking_FOUND OR NOT rapidfuzz_FOUND OR NOT miniaudio_FOUND)
  message(FATAL_ERROR "The pinned third-party packages are missing from ${veltrane_dep_prefixes}; run scripts/setup.")
endif()
