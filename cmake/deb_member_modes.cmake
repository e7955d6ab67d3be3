# Run by CPack after it packs: the members of each .deb's ar archive (debian-binary,
# control.tar.gz, data.tar.gz) get mode 0644. CPack takes their modes from the files it
# wrote, that is from the builder's umask, so the same sources would otherwise give other
# bytes under umask 002 than under 022. An ar header is 60 bytes of text: name 16, time 12,
# owner 6, group 6, mode 8 (octal, space-padded), size 10, then "`\n"; members start on even
# offsets.
set(wanted_mode "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  file(SIZE "${package}" package_size)
  set(offset 8)
  while(offset LESS package_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at offset ${offset}")
    endif()
    if(NOT mode STREQUAL wanted_mode)
      math(EXPR mode_offset "${offset} + 40")
      execute_process(
        COMMAND printf %s "${wanted_mode}"
        COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
