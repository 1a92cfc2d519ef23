# The terminal's own faces, compiled in under the resource names the code asks for.
# B612 Mono comes from Debian's fonts-b612 (OpenType files served under the ".ttf" names);
# faces that are not found here are simply absent and the code's fallback runs.
function(veltrane_add_font_resources target)
  set(font_dirs /usr/share/fonts/opentype/b612 /usr/share/fonts/truetype/b612)
  set(files)
  foreach(face B612Mono-Regular B612Mono-Bold)
    find_file(VELTRANE_FONT_${face} NAMES ${face}.otf ${face}.ttf PATHS ${font_dirs} NO_DEFAULT_PATH)
    if(VELTRANE_FONT_${face})
      set_source_files_properties(${VELTRANE_FONT_${face}} PROPERTIES QT_RESOURCE_ALIAS fonts/${face}.ttf)
      list(APPEND files ${VELTRANE_FONT_${face}})
    else()
      message(WARNING "${face} not found (install fonts-b612): the terminal falls back to another face")
    endif()
  endforeach()
  if(files)
    qt_add_resources(${target} veltrane_fonts PREFIX / FILES ${files})
  endif()
endfunction()
