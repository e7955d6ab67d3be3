# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(TARGETS starsign RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/share/man/man1/starsign.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME starsign)
set(CPACK_PACKAGE_CONTACT
  "starsign maintainers <maintainers@users.noreply.c-seed-6094d1dc.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell a star sign from a date typed in Russian")
# Lines of the package's long description, kept short as Debian's control files like them.
set(CPACK_PACKAGE_DESCRIPTION [=[
starsign is a small Russian-language console dialogue: type a date such as
21 March, written as the day and the Russian month name in one word, and it
answers with the star sign. It speaks the charset of the user's locale, runs
through pipes, and leaves the terminal as it found it.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
