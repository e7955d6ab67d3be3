# The RPM spec file's Version and %changelog come from project()'s version and from NEWS:
#   cmake -DSPEC=path -DVERSION=x.y.z -DNEWS=path -DMAINTAINER="Name <address>"
#     -DMODE=check|update -P rpm_spec.cmake
# check fails, with the difference, where SPEC is not what update would make of it; update
# writes it, and only when something changes. The changelog is the end of SPEC.
file(READ ${SPEC} spec)
if(NOT spec MATCHES "\nRelease: +([0-9]+)%")
  message(FATAL_ERROR "${SPEC} has no line 'Release: N%{?dist}'")
endif()
set(release ${CMAKE_MATCH_1})
string(FIND "${spec}" "\n%changelog\n" changelog_at)
if(changelog_at EQUAL -1)
  message(FATAL_ERROR "${SPEC} has no %changelog")
endif()
math(EXPR head_length "${changelog_at} + 12")
string(SUBSTRING "${spec}" 0 ${head_length} head)
string(REGEX REPLACE "\nVersion:( +)[^\n]*" "\nVersion:\\1${VERSION}" head "${head}")

set(changelog_file ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog.part)
execute_process(COMMAND ${CMAKE_COMMAND} -DNEWS=${NEWS} -DOUTPUT=${changelog_file}
    -DMAINTAINER=${MAINTAINER} -DFORMAT=rpm -DRELEASE=${release}
    -P ${CMAKE_CURRENT_LIST_DIR}/news_to_changelog.cmake
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${changelog_file} changelog)
file(REMOVE ${changelog_file})
set(wanted "${head}${changelog}")

if(wanted STREQUAL spec)
  return()
elseif(MODE STREQUAL "update")
  file(WRITE ${SPEC} "${wanted}")
  message(STATUS "Wrote the Version and the changelog of ${SPEC}")
else()
  set(wanted_file ${CMAKE_CURRENT_BINARY_DIR}/starsign.spec.wanted)
  file(WRITE ${wanted_file} "${wanted}")
  execute_process(COMMAND diff -u ${SPEC} ${wanted_file})
  file(REMOVE ${wanted_file})
  message(FATAL_ERROR "${SPEC} does not have project()'s version and NEWS as its changelog: "
    "run `cmake --build BUILD --target rpm_spec`")
endif()
