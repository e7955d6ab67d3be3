# Writes NEWS as a package changelog: each "starsign VERSION (YYYY-MM-DD HH:MM UTC)" heading
# becomes an entry of that version and time, its "  * " items the entry's items.
#   cmake -DNEWS=path -DOUTPUT=path -DMAINTAINER="Name <address>" -DFORMAT=debian -P ...
#   cmake -DNEWS=path -DOUTPUT=path -DMAINTAINER="Name <address>" -DFORMAT=rpm -DRELEASE=1 -P ...
# Debian's entries close with the maintainer and the time; RPM's open with them, and their
# items begin with "- ", since a "*" at the start of a line would open a new entry; RPM's
# double every "%", which rpmbuild would take for a macro.
if(FORMAT STREQUAL "debian")
  set(date_format -R)
elseif(FORMAT STREQUAL "rpm")
  set(date_format "+%a %b %d %Y")
else()
  message(FATAL_ERROR "FORMAT must be debian or rpm, not '${FORMAT}'")
endif()

file(STRINGS ${NEWS} lines)
set(changelog "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^starsign ([0-9.]+) \\(([0-9-]+ [0-9:]+ UTC)\\)$")
    set(version ${CMAKE_MATCH_1})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "${CMAKE_MATCH_2}" ${date_format}
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(FORMAT STREQUAL "debian")
      string(APPEND changelog "${trailer}starsign (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
    else()
      if(NOT changelog STREQUAL "")
        string(APPEND changelog "\n")
      endif()
      string(APPEND changelog "* ${date} ${MAINTAINER} - ${version}-${RELEASE}\n")
    endif()
  elseif(line STREQUAL "")
  elseif(FORMAT STREQUAL "debian")
    string(APPEND changelog "${line}\n")
  elseif(line MATCHES "^(  \\* |    )(.*)$")
    if(CMAKE_MATCH_1 STREQUAL "  * ")
      set(start "- ")
    else()
      set(start "  ")
    endif()
    string(REPLACE "%" "%%" item "${CMAKE_MATCH_2}")
    string(APPEND changelog "${start}${item}\n")
  else()
    message(FATAL_ERROR "${NEWS}: '${line}' is neither a heading nor an indented item")
  endif()
endforeach()
if(changelog STREQUAL "")
  message(FATAL_ERROR "${NEWS} has no heading like \"starsign 1.2.0 (2026-12-31 14:00 UTC)\"")
endif()
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}${trailer}")
file(WRITE ${OUTPUT} "${changelog}")
