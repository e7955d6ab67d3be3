# Writes a C++ source that holds the compiled message catalogs as bytes, for a build that has
# no gettext to read .mo files at run time.
#   cmake -DLANGUAGES=ru;... -DLOCALE_DIR=path -DOUTPUT=path -P embed_catalogs.cmake
set(arrays "")
set(entries "")
foreach(language ${LANGUAGES})
  file(READ ${LOCALE_DIR}/${language}/LC_MESSAGES/starsign.mo hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
    "\\1\n    " bytes "${bytes}")
  string(MAKE_C_IDENTIFIER ${language} name)
  string(APPEND arrays "constexpr unsigned char k_${name}[] = {\n    ${bytes}};\n")
  string(APPEND entries "    {\"${language}\", k_${name}},\n")
endforeach()
file(WRITE ${OUTPUT} "// The message catalogs of po/, as msgfmt compiled them; generated, not to be edited.
#include \"console/windows/embedded_catalogs.h\"

namespace starsign {
namespace {

${arrays}
constexpr EmbeddedCatalog kCatalogs[] = {
${entries}};

}  // namespace

std::span<const EmbeddedCatalog> embeddedCatalogs() {
  return kCatalogs;
}

}  // namespace starsign
")
