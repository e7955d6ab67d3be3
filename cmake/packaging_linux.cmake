# The program, its manual pages gzipped, and the Debian-style documents: the licence as a
# machine-readable copyright file and NEWS as a changelog. The same files make the .deb and
# the .rpm.
set(generated ${PROJECT_BINARY_DIR}/generated)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/starsign)

# The manual pages, with the version filled in, then gzipped as Debian wants them (-n: no
# name or time stamp inside, so that two builds give the same bytes).
set(man_pages "")
foreach(page man/man1 man/ru/man1)
  configure_file(${PROJECT_SOURCE_DIR}/share/${page}/starsign.1.in
    ${generated}/${page}/starsign.1 @ONLY)
  add_custom_command(OUTPUT ${generated}/${page}/starsign.1.gz
    COMMAND gzip -9n -k -f ${generated}/${page}/starsign.1
    DEPENDS ${generated}/${page}/starsign.1
    COMMENT "Compressing the manual page ${page}/starsign.1"
    VERBATIM)
  list(APPEND man_pages ${generated}/${page}/starsign.1.gz)
  string(REPLACE "man/" "" section ${page})
  install(FILES ${generated}/${page}/starsign.1.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/man/${section})
endforeach()

add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS -DOUTPUT=${generated}/changelog
    "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -P ${CMAKE_CURRENT_LIST_DIR}/news_to_changelog.cmake
  COMMAND gzip -9n -f ${generated}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${CMAKE_CURRENT_LIST_DIR}/news_to_changelog.cmake
  COMMENT "Writing NEWS as a Debian changelog"
  VERBATIM)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${generated}/copyright @ONLY)
add_custom_target(documents ALL DEPENDS ${man_pages} ${generated}/changelog.gz)

install(TARGETS starsign RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${doc_dir})

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Applications/Text)
set(CPACK_RPM_PACKAGE_URL https://opensource.org/licenses/MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_USER_FILELIST
  "%doc /usr/share/doc/starsign/changelog.gz" "%license /usr/share/doc/starsign/copyright")
# Folders every system has belong to the system's own packages, not to this one; so do the
# build-ID links, which are the debuginfo packages' business.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/man/ru /usr/share/man/ru/man1
  /usr/share/doc /usr/share/locale /usr/share/locale/ru /usr/share/locale/ru/LC_MESSAGES)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
