# Read by CPack before each package. Every time stamp in it is SOURCE_DATE_EPOCH, by default
# the last commit's time (see source_date_epoch.cmake), so that packing the same build again
# gives the same bytes.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
starsign_source_date_epoch(${CPACK_STARSIGN_SOURCE_DIR})

# A .deb made without dpkg-shlibdeps would have no Depends at all, and CPack would make it
# without a word, so that is an error here.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(FILE_PROGRAM file)
  if(NOT DPKG_SHLIBDEPS OR NOT FILE_PROGRAM)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps and file, to find the package's "
      "dependencies: install Debian's packages dpkg-dev and file")
  endif()
elseif(CPACK_GENERATOR STREQUAL "RPM")
  find_program(RPMBUILD rpmbuild)
  if(NOT RPMBUILD)
    message(FATAL_ERROR "cpack -G RPM needs rpmbuild: Debian's package rpm, or rpm-build on "
      "RPM systems")
  endif()
endif()
