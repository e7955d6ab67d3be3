# Replaces the message template with a newly extracted one, for the translations target,
# only where a message or a comment differs: the creation date alone, which changes at every
# extraction, leaves the template as it is, so that a run on unchanged sources changes no
# file.
#   cmake -DEXTRACTED=path -DTEMPLATE=po/starsign.pot -P message_template.cmake
function(without_date file variable)
  file(READ ${file} text)
  string(REGEX REPLACE "\n\"POT-Creation-Date: [^\n]*\n" "\n" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

without_date(${EXTRACTED} extracted)
if(EXISTS ${TEMPLATE})
  without_date(${TEMPLATE} template)
endif()
if(extracted STREQUAL template)
  file(REMOVE ${EXTRACTED})
else()
  file(RENAME ${EXTRACTED} ${TEMPLATE})
endif()
