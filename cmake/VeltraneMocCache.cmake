# AUTOMOC runs moc through cmake/MocCache.sh, a cache every clone on the machine shares
# (${XDG_CACHE_HOME:-~/.cache}/veltrane-moc): ccache keeps a fresh clone's compiles, and
# this keeps its moc runs, the larger part of a warm fresh build otherwise.
option(VELTRANE_MOC_CACHE "Run AUTOMOC's moc through a cache shared by the clones on this machine" ON)

function(veltrane_moc_targets_in directory wrapper)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    veltrane_moc_targets_in(${subdirectory} ${wrapper})
  endforeach()
endfunction()

# veltrane_cache_moc(): for every AUTOMOC target of the project; called once all are defined.
function(veltrane_cache_moc)
  if(NOT VELTRANE_MOC_CACHE)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Core)
  set(wrapper ${CMAKE_BINARY_DIR}/veltrane-moc)
  file(GENERATE OUTPUT ${wrapper}
    CONTENT "#!/bin/sh\nexec \"${PROJECT_SOURCE_DIR}/cmake/MocCache.sh\" \"$<TARGET_FILE:Qt6::moc>\" \"${PROJECT_SOURCE_DIR}\" \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  veltrane_moc_targets_in(${PROJECT_SOURCE_DIR} ${wrapper})
  if(VELTRANE_BUILD_TESTS)
    add_test(NAME MocCacheTest.ReusesAcrossClonesAndFollowsIncludes COMMAND ${CMAKE_COMMAND}
      -DVELTRANE_SOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/moc-cache-test -DMOC=$<TARGET_FILE:Qt6::moc>
      "-DQT_INCLUDES=$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,|>"
      -P ${PROJECT_SOURCE_DIR}/cmake/tests/MocCacheTest.cmake)
    set_tests_properties(MocCacheTest.ReusesAcrossClonesAndFollowsIncludes PROPERTIES LABELS desktop)
  endif()
endfunction()
