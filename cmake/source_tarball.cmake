# Writes the source tarball: exactly the files git tracks, under PREFIX/, made so that two
# checkouts of one commit give the same bytes whatever their paths, umask or git settings:
# names sorted, folders included, owner and group 0, every time SOURCE_DATE_EPOCH (by
# default the last commit's time), modes 0644, or 0755 for programs and folders, gzip
# without a name or time stamp. It is made of a clean checkout only, so that its files are
# the commit's.
#   cmake -DSOURCE_DIR=path -DPREFIX=starsign-VERSION -DOUTPUT=path.tar.gz -P source_tarball.cmake
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
starsign_git_checkout(${SOURCE_DIR} checkout)
if(NOT GIT_PROGRAM)
  message(FATAL_ERROR "The source tarball (targets dist and release) is made from a git "
    "checkout, with git: install git (Debian's package git)")
elseif(NOT checkout)
  message(FATAL_ERROR "The source tarball (targets dist and release) is made from a git "
    "checkout, and ${SOURCE_DIR} is none (an unpacked tarball is already the tarball's "
    "files): clone the repository")
endif()
execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} -c core.quotePath=false ls-files
  OUTPUT_VARIABLE tracked OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
if(NOT changed STREQUAL "")
  message(FATAL_ERROR "Files changed since the last commit would go into the tarball as they "
    "are: commit them, or put them aside with git stash\n${changed}")
endif()

starsign_source_date_epoch(${SOURCE_DIR})
set(epoch $ENV{SOURCE_DATE_EPOCH})

execute_process(COMMAND tar --version OUTPUT_VARIABLE tar_version)
if(NOT tar_version MATCHES "GNU tar")
  message(FATAL_ERROR "The tarball needs GNU tar, for its --sort, --mtime and --mode")
endif()

# Every name is listed as "./path", folders before what they hold, in byte order; the
# transform then turns the leading "." into PREFIX.
string(REPLACE "\n" ";" files "${tracked}")
set(entries .)
foreach(file IN LISTS files)
  if(file MATCHES "^\"")
    message(FATAL_ERROR "A tracked name that tar cannot be given in a list: ${file}")
  endif()
  list(APPEND entries ./${file})
  get_filename_component(folder ${file} DIRECTORY)
  while(NOT folder STREQUAL "")
    list(APPEND entries ./${folder})
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES entries)
list(SORT entries COMPARE STRING)
list(JOIN entries "\n" listing)
set(list_file ${OUTPUT}.files)
file(WRITE ${list_file} "${listing}\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
    tar --create --file=- --format=gnu --directory=${SOURCE_DIR}
      --no-recursion --verbatim-files-from --files-from=${list_file}
      --sort=name --mtime=@${epoch} --owner=0 --group=0 --numeric-owner
      --mode=u=rwX,go=rX --transform=s,^\\.,${PREFIX},
  COMMAND gzip -9 -n
  OUTPUT_FILE ${OUTPUT}.part
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${list_file})
file(RENAME ${OUTPUT}.part ${OUTPUT})
message(STATUS "Wrote ${OUTPUT}")
