# The message catalogs: po/LANGUAGE.po, compiled by msgfmt into the build folder's
# locale/LANGUAGE/LC_MESSAGES/starsign.mo, where the tests find them through
# STARSIGN_LOCALEDIR. A Linux build installs them under share/locale; a Windows build, which
# has no gettext, carries them inside the program (see console/CMakeLists.txt).
# The `translations` target brings po/starsign.pot and the catalogs up to date with the
# sources (po/README), and leaves them as they are when no message has changed.
find_package(Gettext REQUIRED)
find_program(XGETTEXT_EXECUTABLE xgettext REQUIRED)

set(STARSIGN_LANGUAGES ru)
set(STARSIGN_LOCALE_DIR ${PROJECT_BINARY_DIR}/locale)
set(po_dir ${PROJECT_SOURCE_DIR}/po)

set(catalogs "")
foreach(language ${STARSIGN_LANGUAGES})
  set(catalog ${STARSIGN_LOCALE_DIR}/${language}/LC_MESSAGES/starsign.mo)
  # Little-endian whatever the build machine, so that every build gives the same bytes.
  add_custom_command(OUTPUT ${catalog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STARSIGN_LOCALE_DIR}/${language}/LC_MESSAGES
    COMMAND ${GETTEXT_MSGFMT_EXECUTABLE} --check --endianness=little -o ${catalog}
      ${po_dir}/${language}.po
    DEPENDS ${po_dir}/${language}.po
    COMMENT "Compiling the ${language} message catalog"
    VERBATIM)
  list(APPEND catalogs ${catalog})
  if(NOT WIN32)
    install(FILES ${catalog} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endif()
endforeach()
add_custom_target(catalogs ALL DEPENDS ${catalogs})
set(STARSIGN_CATALOGS ${catalogs})

# The English texts as xgettext finds them: the arguments of the functions that take them.
file(GLOB_RECURSE message_sources RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/console/*.cpp ${PROJECT_SOURCE_DIR}/console/*.h)
list(FILTER message_sources EXCLUDE REGEX "_test\\.cpp$")
list(SORT message_sources)
# Files but no line numbers, so that the template changes only when a message does.
set(xgettext_options --from-code=UTF-8 --language=C++ --keyword=translated
  --keyword=failWithErrno --keyword=failWithLastError
  --keyword=failWithoutReason --package-name=starsign
  "--copyright-holder=The starsign authors" --msgid-bugs-address= --add-comments=TRANSLATORS:
  --add-location=file --sort-by-file --no-wrap)
set(STARSIGN_XGETTEXT_COMMAND ${XGETTEXT_EXECUTABLE} ${xgettext_options} --directory=${PROJECT_SOURCE_DIR})
set(STARSIGN_MESSAGE_SOURCES ${message_sources})
set(update_catalogs "")
foreach(language ${STARSIGN_LANGUAGES})
  list(APPEND update_catalogs COMMAND ${GETTEXT_MSGMERGE_EXECUTABLE} --quiet --update --backup=none
    --no-wrap --add-location=file ${po_dir}/${language}.po ${po_dir}/starsign.pot)
endforeach()
set(extracted ${PROJECT_BINARY_DIR}/generated/starsign.pot)
add_custom_target(translations
  COMMAND ${STARSIGN_XGETTEXT_COMMAND} --output=${extracted} ${message_sources}
  COMMAND ${CMAKE_COMMAND} -DEXTRACTED=${extracted} -DTEMPLATE=${po_dir}/starsign.pot
    -P ${CMAKE_CURRENT_LIST_DIR}/message_template.cmake
  ${update_catalogs}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Extracting the messages into po/starsign.pot and merging them into po/*.po"
  VERBATIM)
