# The time that the packages and the source tarball give their files, so that the same
# sources make the same bytes. Included by the scripts that make them:
#   starsign_git_checkout(SOURCE_DIR VARIABLE): VARIABLE is true when git is installed and
#     SOURCE_DIR is the top of a git work tree (not an unpacked tarball, nor a folder that
#     some other repository happens to hold)
#   starsign_source_date_epoch(SOURCE_DIR): sets ENV{SOURCE_DATE_EPOCH}, unless it is set
#     already, to the last commit's time in a git checkout, and otherwise to the time of
#     the newest version in NEWS, which the tarball carries

function(starsign_git_checkout source_dir variable)
  set(${variable} FALSE PARENT_SCOPE)
  find_program(GIT_PROGRAM git)
  if(NOT GIT_PROGRAM)
    return()
  endif()
  execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH ${top} top)
    file(REAL_PATH ${source_dir} source_dir)
    if(top STREQUAL source_dir)
      set(${variable} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(starsign_source_date_epoch source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
  endif()
  starsign_git_checkout(${source_dir} checkout)
  if(checkout)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(STRINGS ${source_dir}/NEWS heading LIMIT_COUNT 1
      REGEX "^starsign [0-9.]+ \\([0-9-]+ [0-9:]+ UTC\\)$")
    if(NOT heading MATCHES "\\(([0-9]+)-0*([0-9]+)-0*([0-9]+) 0*([0-9]+):0*([0-9]+) UTC\\)")
      message(FATAL_ERROR "${source_dir}/NEWS has no heading like "
        "\"starsign 1.2.0 (2026-12-31 14:00 UTC)\" to take the packages' time from")
    endif()
    # Days since 1970-01-01 of a date in the Gregorian calendar, its year counted from
    # March so that a leap day comes last (H. Hinnant's days_from_civil).
    set(year ${CMAKE_MATCH_1})
    set(month ${CMAKE_MATCH_2})
    if(month LESS_EQUAL 2)
      math(EXPR year "${year} - 1")
      math(EXPR month "${month} + 9")
    else()
      math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${CMAKE_MATCH_3} - 1")
    math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 \
      - ${year_of_era} / 100 + ${day_of_year} - 719468")
    math(EXPR epoch "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endfunction()
