# Puts every download of a version into one folder, with SHA256SUMS beside them: the source
# tarball, the .deb and the .rpm of this build folder and, where the MinGW-w64 cross compiler
# is installed, the Windows ZIP and installer of a cross build nested in this one. What it
# cannot make here it names, with the reason, and leaves out.
#   cmake -DSOURCE_DIR=path -DBUILD_DIR=path -DOUTPUT_DIR=path -DVERSION=x.y.z -DCPACK=cpack
#     -DTARBALL=path -P release.cmake
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(work ${BUILD_DIR}/release-work)
file(REMOVE_RECURSE ${work})
set(skipped "")
# Every time stamp in the packages is the last commit's, as in the tarball, unless the
# caller chose one: the same commit then gives the same downloads.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status
    ERROR_QUIET)
  if(git_status EQUAL 0)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()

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

find_program(RPMBUILD rpmbuild)
if(RPMBUILD)
  run(WORKING_DIRECTORY ${BUILD_DIR} COMMAND ${CPACK} -G RPM -B ${work}/rpm)
  take(${work}/rpm/*.rpm)
else()
  list(APPEND skipped
    "the .rpm: it needs rpmbuild (Debian's package rpm, rpm-build on RPM systems)")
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
