# The Windows downloads: `cpack -G ZIP` gives starsign-VERSION-win64.zip with the program,
# README.txt and LICENSE.txt at its top; the `installer` target runs makensis on
# installer/installer.nsi.in and gives starsign-VERSION-win64-setup.exe.
set(windows_files ${PROJECT_BINARY_DIR}/windows)
set(package_name starsign-${PROJECT_VERSION}-win64)

configure_file(${PROJECT_SOURCE_DIR}/share/windows/README.txt
  ${PROJECT_BINARY_DIR}/generated/README.txt @ONLY)
set(windows_text ${CMAKE_CURRENT_LIST_DIR}/windows_text.cmake)
add_custom_command(OUTPUT ${windows_files}/README.txt ${windows_files}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_BINARY_DIR}/generated/README.txt
    -DOUTPUT=${windows_files}/README.txt -DBOM=ON -P ${windows_text}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE
    -DOUTPUT=${windows_files}/LICENSE.txt -P ${windows_text}
  DEPENDS ${PROJECT_BINARY_DIR}/generated/README.txt ${PROJECT_SOURCE_DIR}/LICENSE ${windows_text}
  COMMENT "Writing README.txt and LICENSE.txt for Windows"
  VERBATIM)
add_custom_target(windows_documents ALL
  DEPENDS ${windows_files}/README.txt ${windows_files}/LICENSE.txt)

install(TARGETS starsign RUNTIME DESTINATION .)
install(FILES ${windows_files}/README.txt ${windows_files}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${package_name})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(STARSIGN_WINDOWS_FILES ${windows_files})
  set(STARSIGN_INSTALLER ${PROJECT_BINARY_DIR}/${package_name}-setup.exe)
  configure_file(${PROJECT_SOURCE_DIR}/installer/installer.nsi.in
    ${PROJECT_BINARY_DIR}/generated/installer.nsi @ONLY)
  add_custom_command(OUTPUT ${STARSIGN_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:starsign> ${windows_files}/starsign.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:user_path> ${windows_files}/user_path.exe
    COMMAND ${CMAKE_STRIP} ${windows_files}/starsign.exe ${windows_files}/user_path.exe
    COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 ${PROJECT_BINARY_DIR}/generated/installer.nsi
    DEPENDS starsign user_path windows_documents windows_icon ${PROJECT_BINARY_DIR}/generated/installer.nsi
    COMMENT "Making the installer with NSIS"
    VERBATIM)
  add_custom_target(installer DEPENDS ${STARSIGN_INSTALLER})
endif()
