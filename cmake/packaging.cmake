# What `cmake --install` puts where, and the packages CPack makes of it: `cpack -G DEB` and
# `cpack -G RPM` in a Linux build folder, `cpack -G ZIP` and `cpack -G NSIS` in a Windows one.
# The `dist` target makes the source tarball from the git checkout; packaging/starsign.spec
# makes the RPM of that tarball as RPM distributions build (`rpmbuild -ta`).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME starsign)
set(CPACK_PACKAGE_VENDOR "The starsign authors")
# No real address exists yet: the reserved .invalid domain says so plainly (and lintian takes
# it), and no home page is named.
set(CPACK_PACKAGE_CONTACT "The starsign authors <authors@starsign.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell a star sign from a date typed in Russian")
# Lines of the long description, kept short as Debian's control files like them.
set(CPACK_PACKAGE_DESCRIPTION [=[
starsign is a small Russian-language console dialogue: type a date such as
21 March, written as the day and the Russian month name in one word, and it
answers with the star sign. It speaks the charset of the user's locale, runs
through pipes, and leaves the terminal as it found it.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Folders are 0755 whatever the builder's umask.
set(directory_permissions
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/directory_modes.cmake)

set(STARSIGN_SOURCE_TARBALL ${PROJECT_BINARY_DIR}/starsign-${PROJECT_VERSION}.tar.gz)
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DPREFIX=starsign-${PROJECT_VERSION} -DOUTPUT=${STARSIGN_SOURCE_TARBALL}
    -P ${CMAKE_CURRENT_LIST_DIR}/source_tarball.cmake
  COMMENT "Making the source tarball starsign-${PROJECT_VERSION}.tar.gz"
  VERBATIM)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_linux.cmake)
endif()

include(CPack)
# The source tarball is the dist target's: CPack's source package would take the build
# folders and untracked files with it.
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)

