# Puts every download of a version into one folder, with SHA256SUMS beside them: the source
# tarball, the .deb of this build folder, the source and binary RPMs that rpmbuild makes of
# the tarball with its spec file, as RPM distributions build, and, where the MinGW-w64 cross
# compiler is installed, the Windows ZIP and installer of a cross build nested in this one.
# What it cannot make here it names, with the reason, and leaves out.
#   cmake -DSOURCE_DIR=path -DBUILD_DIR=path -DOUTPUT_DIR=path -DVERSION=x.y.z -DCPACK=cpack
#     -DTARBALL=path -P release.cmake
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(work ${BUILD_DIR}/release-work)
file(REMOVE_RECURSE ${work})
set(skipped "")
# Every time stamp in the packages is the last commit's, as in the tarball, unless the
# caller chose one: the same commit then gives the same downloads.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
starsign_source_date_epoch(${SOURCE_DIR})

function(run)  # run(WORKING_DIRECTORY dir COMMAND ...): a step that must succeed, its output shown if not
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "WORKING_DIRECTORY" "COMMAND")
  execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY}
    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${arg_COMMAND} failed:\n${log}")
  endif()
endfunction()

function(take pattern)  # copies what the glob finds into the release folder, one file at least
  file(GLOB found ${pattern})
  if(NOT found)
    message(FATAL_ERROR "Nothing made matches ${pattern}")
  endif()
  file(COPY ${found} DESTINATION ${OUTPUT_DIR})
endfunction()

file(COPY ${TARBALL} DESTINATION ${OUTPUT_DIR})

find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_PROGRAM file)
if(DPKG_SHLIBDEPS AND FILE_PROGRAM)
  run(WORKING_DIRECTORY ${BUILD_DIR} COMMAND ${CPACK} -G DEB -B ${work}/deb)
  take(${work}/deb/*.deb)
else()
  list(APPEND skipped
    "the .deb: it needs dpkg-shlibdeps and file (Debian's packages dpkg-dev and file)")
endif()

# rpmbuild -ta, as an RPM distribution builds, under umask 022: the source RPM takes the
# modes of the RPM spec file that rpmbuild writes and of the tarball, which is copied at 0644.
# Where rpm knows no package at all (Debian), the build requirements cannot be checked.
find_program(RPMBUILD rpmbuild)
if(RPMBUILD)
  file(COPY ${TARBALL} DESTINATION ${work}/rpm FILE_PERMISSIONS OWNER_READ OWNER_WRITE
    GROUP_READ WORLD_READ)
  get_filename_component(tarball_name ${TARBALL} NAME)
  execute_process(COMMAND rpm -qa OUTPUT_VARIABLE installed_rpms ERROR_QUIET)
  set(nodeps "")
  if(installed_rpms STREQUAL "")
    set(nodeps --nodeps)
  endif()
  run(WORKING_DIRECTORY ${work}/rpm COMMAND sh -c "umask 022 && exec \"$@\"" sh
    ${RPMBUILD} -ta ${nodeps} --define "_topdir ${work}/rpm" ${work}/rpm/${tarball_name})
  take(${work}/rpm/SRPMS/*.src.rpm)
  take(${work}/rpm/RPMS/*/*.rpm)
else()
  list(APPEND skipped
    "the RPMs: they need rpmbuild (Debian's package rpm, rpm-build on RPM systems)")
endif()

find_program(MINGW_CXX x86_64-w64-mingw32-g++)
if(MINGW_CXX)
  set(windows_build ${BUILD_DIR}/release-windows)
  run(WORKING_DIRECTORY ${BUILD_DIR} COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${windows_build}
    -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64.cmake -DBUILD_TESTING=OFF)
  run(WORKING_DIRECTORY ${BUILD_DIR} COMMAND ${CMAKE_COMMAND} --build ${windows_build} -j)
  run(WORKING_DIRECTORY ${windows_build} COMMAND ${CPACK} -G ZIP -B ${work}/zip)
  take(${work}/zip/starsign-${VERSION}-win64.zip)
  find_program(MAKENSIS makensis)
  if(MAKENSIS)
    run(WORKING_DIRECTORY ${BUILD_DIR}
      COMMAND ${CMAKE_COMMAND} --build ${windows_build} --target installer)
    take(${windows_build}/starsign-${VERSION}-win64-setup.exe)
  else()
    list(APPEND skipped "the Windows installer: it needs makensis (Debian's package nsis)")
  endif()
else()
  list(APPEND skipped "the Windows ZIP and installer: they need the cross compiler \
x86_64-w64-mingw32-g++ (Debian's package g++-mingw-w64-x86-64)")
endif()
file(REMOVE_RECURSE ${work})

# One line per file, as sha256sum writes them, so that `sha256sum -c SHA256SUMS` checks them.
file(GLOB artefacts RELATIVE ${OUTPUT_DIR} ${OUTPUT_DIR}/*)
list(SORT artefacts)
set(sums "")
foreach(artefact IN LISTS artefacts)
  file(SHA256 ${OUTPUT_DIR}/${artefact} sum)
  string(APPEND sums "${sum}  ${artefact}\n")
endforeach()
file(WRITE ${OUTPUT_DIR}/SHA256SUMS "${sums}")

list(JOIN artefacts "\n  " made)
message(STATUS "Release ${VERSION} in ${OUTPUT_DIR}:\n  ${made}\n  SHA256SUMS")
foreach(reason IN LISTS skipped)
  message(STATUS "Skipped ${reason}")
endforeach()
