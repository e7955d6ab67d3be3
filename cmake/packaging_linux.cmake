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

set(CPACK_RPM_PACKAGE_RELEASE 1)
set(news_to_changelog ${CMAKE_CURRENT_LIST_DIR}/news_to_changelog.cmake)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS -DOUTPUT=${generated}/changelog
    "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DFORMAT=debian -P ${news_to_changelog}
  COMMAND gzip -9n -f ${generated}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${news_to_changelog}
  COMMENT "Writing NEWS as a Debian changelog"
  VERBATIM)
# rpmbuild reads it into the package's %changelog when CPack packs.
set(CPACK_RPM_CHANGELOG_FILE ${generated}/rpm-changelog)
add_custom_command(OUTPUT ${CPACK_RPM_CHANGELOG_FILE}
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS -DOUTPUT=${CPACK_RPM_CHANGELOG_FILE}
    "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DFORMAT=rpm -DRELEASE=${CPACK_RPM_PACKAGE_RELEASE}
    -P ${news_to_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${news_to_changelog}
  COMMENT "Writing NEWS as an RPM changelog"
  VERBATIM)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${generated}/copyright @ONLY)
add_custom_target(documents ALL
  DEPENDS ${man_pages} ${generated}/changelog.gz ${CPACK_RPM_CHANGELOG_FILE})

install(TARGETS starsign RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${doc_dir})

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(${CMAKE_CURRENT_LIST_DIR}/package_architecture.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_prerequisites.cmake)
set(CPACK_STARSIGN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_member_modes.cmake)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# Its files belong where they are: CPack would make it relocatable, with "Prefix: /usr".
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_SUMMARY "Tell a star sign from a date typed in Russian")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Applications/Text)
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_USER_FILELIST
  "%doc /usr/share/doc/starsign/changelog.gz" "%license /usr/share/doc/starsign/copyright"
  "%lang(ru) /usr/share/man/ru/man1/starsign.1.gz")
# The Russian message catalog, where the sources have one, is marked as Russian too.
if(EXISTS ${PROJECT_SOURCE_DIR}/po/ru.po)
  list(APPEND CPACK_RPM_USER_FILELIST "%lang(ru) /usr/share/locale/ru/LC_MESSAGES/starsign.mo")
endif()
# Folders every system has belong to the system's own packages, not to this one; so do the
# build-ID links, which are the debuginfo packages' business. CPack has no setting for the
# packager: rpmbuild takes it from this macro.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/man/ru /usr/share/man/ru/man1
  /usr/share/doc /usr/share/locale /usr/share/locale/ru /usr/share/locale/ru/LC_MESSAGES)
# rpmbuild stamps the package with SOURCE_DATE_EPOCH too, and no file with a later time.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none
%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

# `cmake --build build --target release`: every download of the version, with SHA256SUMS.
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DOUTPUT_DIR=${PROJECT_BINARY_DIR}/release-${PROJECT_VERSION} -DVERSION=${PROJECT_VERSION}
    -DCPACK=${CMAKE_CPACK_COMMAND} -DTARBALL=${STARSIGN_SOURCE_TARBALL}
    -P ${CMAKE_CURRENT_LIST_DIR}/release.cmake
  COMMENT "Making every download of starsign ${PROJECT_VERSION}"
  VERBATIM)
add_dependencies(release dist starsign documents)

# `cmake --build build --target rpm_spec` gives packaging/starsign.spec, which the source
# tarball carries for rpmbuild, project()'s version and NEWS as its changelog; the test
# rpm_spec fails until it is run.
add_custom_target(rpm_spec
  COMMAND ${CMAKE_COMMAND} -DSPEC=${PROJECT_SOURCE_DIR}/packaging/starsign.spec
    -DVERSION=${PROJECT_VERSION} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS
    "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DMODE=update
    -P ${CMAKE_CURRENT_LIST_DIR}/rpm_spec.cmake
  COMMENT "Writing the Version and the changelog of packaging/starsign.spec"
  VERBATIM)
