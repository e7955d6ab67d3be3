# Writes NEWS as a Debian changelog: each "starsign VERSION (YYYY-MM-DD HH:MM UTC)" heading
# becomes an entry of that version, its lines the entry's, closed by the maintainer and the
# time.
#   cmake -DNEWS=path -DOUTPUT=path -DMAINTAINER="Name <address>" -P news_to_changelog.cmake
file(STRINGS ${NEWS} lines)
set(changelog "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^starsign ([0-9.]+) \\(([0-9-]+ [0-9:]+ UTC)\\)$")
    string(APPEND changelog "${trailer}")
    set(version ${CMAKE_MATCH_1})
    execute_process(  # the time as Debian writes it
      COMMAND date -u -R -d "${CMAKE_MATCH_2}"
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND changelog "starsign (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(line STREQUAL "")
  else()
    string(APPEND changelog "${line}\n")
  endif()
endforeach()
if(changelog STREQUAL "")
  message(FATAL_ERROR "${NEWS} has no heading like \"starsign 1.1.0 (2026-12-31 11:00 UTC)\"")
endif()
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}${trailer}")
file(WRITE ${OUTPUT} "${changelog}")
