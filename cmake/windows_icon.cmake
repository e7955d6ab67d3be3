# starsign.ico, drawn from share/icons/starsign.svg at every size Windows shows (Explorer's
# lists and tiles, the Start Menu, the taskbar, "Apps & features"): rsvg-convert (Debian's
# librsvg2-bin) renders each size, icotool (icoutils) packs them, the largest as PNG.
# Sets STARSIGN_ICON to the file and makes the target windows_icon.
find_program(RSVG_CONVERT rsvg-convert)
find_program(ICOTOOL icotool)
if(NOT RSVG_CONVERT OR NOT ICOTOOL)
  message(FATAL_ERROR "The Windows program's icon is drawn with rsvg-convert and icotool: "
    "install Debian's packages librsvg2-bin and icoutils")
endif()

set(icon_source ${PROJECT_SOURCE_DIR}/share/icons/starsign.svg)
set(icon_folder ${PROJECT_BINARY_DIR}/generated/icon)
set(STARSIGN_ICON ${PROJECT_BINARY_DIR}/generated/starsign.ico)

set(render_commands)
set(bitmaps)
foreach(size 16 20 24 32 40 48 64)
  list(APPEND render_commands
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${icon_folder}/${size}.png ${icon_source})
  list(APPEND bitmaps ${icon_folder}/${size}.png)
endforeach()
add_custom_command(OUTPUT ${STARSIGN_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}
  ${render_commands}
  COMMAND ${RSVG_CONVERT} -w 256 -h 256 -o ${icon_folder}/256.png ${icon_source}
  COMMAND ${ICOTOOL} --create --output=${STARSIGN_ICON} ${bitmaps} --raw=${icon_folder}/256.png
  DEPENDS ${icon_source}
  COMMENT "Drawing starsign.ico"
  VERBATIM)
add_custom_target(windows_icon DEPENDS ${STARSIGN_ICON})
