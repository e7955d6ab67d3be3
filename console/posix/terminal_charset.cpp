#include "console/posix/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif
#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "console/console.h"
#include "console/posix/cp1251_in_utf8.h"
#include "console/posix/iconv_call.h"
#include "console/posix/locale_name.h"

namespace starsign {
namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
// Room convertExactly needs for a key press of up to 32 bytes.
constexpr std::size_t kKeyPressScratch = 32 * 8 + 8;
constexpr const char* kCp1251 = "CP1251";

bool nameIsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (strcasecmp(name.c_str(), candidate) == 0) return true;
  }
  return false;
}

enum class Outcome { kConverted, kInvalid, kIncomplete };

// Converts all of `bytes` from the initial shift state, back to it at the end. Anything
// iconv cannot convert exactly (it counts such characters in its result) is a failure.
Outcome convertExactly(iconv_t cd, std::string_view bytes, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Room for the longest spelling of every character, and a closing shift sequence.
  out.resize(bytes.size() * 8 + 8);
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  std::size_t inexact = callIconv(iconv, cd, &in, &inLeft, &to, &toLeft);
  const int error = errno;
  if (inexact != static_cast<std::size_t>(-1)) {
    inexact += callIconv(iconv, cd, nullptr, nullptr, &to, &toLeft);
  }
  out.resize(out.size() - toLeft);
  if (inexact == static_cast<std::size_t>(-1)) {
    return error == EINVAL ? Outcome::kIncomplete : Outcome::kInvalid;
  }
  return inexact == 0 ? Outcome::kConverted : Outcome::kInvalid;
}

// glibc's reading of UTF-8: a lead byte from 0xC2 to 0xFD says how many bytes its character
// takes, up to six; nothing else starts one.
std::size_t utf8CharacterSize(unsigned char lead) {
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return 0;
}

bool isUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The charset `name` names, with UTF-8 for none and for plain ASCII (the C and POSIX
// locales'), which the dialogue cannot be shown in.
std::string plainCharset(std::string name) {
  if (name.empty() || nameIsOneOf(name, {"ANSI_X3.4-1968", "US-ASCII", "ASCII", "646"})) {
    return "UTF-8";
  }
  return name;
}

// The name of the locale LC_CTYPE takes from the environment, as newlocale reads it: the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view localeName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Room enough for the C library to load a conversion's module (glibc's map some 20 KiB
// each, and allocate a little more).
constexpr std::size_t kModuleRoom = 64 * 1024;

bool roomForAModule() {
  void* mapped = mmap(nullptr, kModuleRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  munmap(mapped, kModuleRoom);
  void* allocated = std::malloc(kModuleRoom);
  const bool room = allocated != nullptr;
  std::free(allocated);
  return room;
}

// iconv_open, with a shortage of memory told from a conversion that is not there: glibc
// answers EINVAL, "no such conversion", also when it could not load the conversion's
// module for want of memory. A second try gets past a shortage that has passed; after
// that, no room for a module means the memory has run out.
iconv_t openConversion(const char* to, const char* from) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const iconv_t descriptor = iconv_open(to, from);
    if (descriptor != kNoConversion || errno != EINVAL) return descriptor;
  }
  if (!roomForAModule()) endForWantOfMemory();
  errno = EINVAL;
  return kNoConversion;
}

[[noreturn]] void failToConvert() {
  // EINVAL is iconv's word for a conversion it does not have; its text would mislead.
  if (errno == EINVAL)
    failWithoutReason("cannot convert between CP1251 and the terminal's charset");
  failWithErrno("cannot convert between CP1251 and the terminal's charset");
}

}  // namespace

IconvConversion::IconvConversion(const char* to, const char* from)
    : descriptor_(openConversion(to, from)) {
  if (descriptor_ == kNoConversion) failToConvert();
}

IconvConversion::~IconvConversion() {
  if (descriptor_ != kNoConversion) iconv_close(descriptor_);
}

IconvConversion& IconvConversion::operator=(IconvConversion&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

std::string TerminalCharset::nameFromLocale() {
  const locale_t userLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (userLocale == static_cast<locale_t>(nullptr)) {
    // Not installed, or a name no locale can have; or installed, but the C library ran
    // out of memory loading it, which it reports the same way. The charset the name
    // names serves either way; a name that names none is taken as UTF-8.
    if (errno == ENOENT || errno == EINVAL) {
      return plainCharset(std::string(partsOf(localeName()).codeset));
    }
    failWithErrno("cannot read the locale's charset");
  }
  std::string name = plainCharset(nl_langinfo_l(CODESET, userLocale));
  freelocale(userLocale);
  return name;
}

TerminalCharset::TerminalCharset(const std::string& name) {
  keyPressScratch_.reserve(kKeyPressScratch);
  if (nameIsOneOf(name, {"CP1251", "WINDOWS-1251"})) {
    isCp1251_ = true;
  } else if (nameIsOneOf(name, {"UTF-8", "UTF8"})) {
    isUtf8_ = true;
    spellEveryCharacterInUtf8();
  } else {
    const IconvConversion toTerminal(name.c_str(), kCp1251);
    fromTerminal_ = IconvConversion(kCp1251, name.c_str());
    spellEveryCharacter(toTerminal);
  }
}

void TerminalCharset::spellEveryCharacterInUtf8() {
  for (std::size_t byte = 0; byte < spellings_.size(); ++byte) {
    const std::string_view spelling = kCp1251InUtf8[byte].text();
    if (!spelling.empty()) spellings_[byte] = spelling;
  }
}

// Built the first time a UTF-8 token or key press is decoded: tokens are looked up as
// typed, so a piped run never needs the table. UTF-8 keeps no state from one character to
// the next, and no spelling begins another, so the table can always be made.
Cp1251Decoder& TerminalCharset::utf8Decoder() {
  if (!decoder_) {
    decoder_ =
        Cp1251Decoder::build(spellings_, {kCp1251InUtf8Joined.data(), kCp1251InUtf8Joined.size()});
  }
  return *decoder_;
}

void TerminalCharset::spellEveryCharacter(const IconvConversion& toTerminal) {
  std::string spelled;  // every character that has a spelling, in order
  // Where each spelling ends in spelledBytes_: the views are taken once it has stopped
  // growing.
  std::array<std::optional<std::size_t>, 256> ends;
  for (std::size_t byte = 0; byte < spellings_.size(); ++byte) {
    const char character = static_cast<char>(byte);
    std::string spelling;
    if (convertExactly(toTerminal.descriptor(), {&character, 1}, spelling) != Outcome::kConverted) {
      continue;
    }
    spelledBytes_ += spelling;
    ends[byte] = spelledBytes_.size();
    spelled += character;
  }
  std::size_t start = 0;
  for (std::size_t byte = 0; byte < spellings_.size(); ++byte) {
    if (!ends[byte]) continue;
    spellings_[byte] = std::string_view(spelledBytes_).substr(start, *ends[byte] - start);
    start = *ends[byte];
  }
  std::string allAtOnce;
  if (convertExactly(toTerminal.descriptor(), spelled, allAtOnce) != Outcome::kConverted) return;
  decoder_ = Cp1251Decoder::build(spellings_, allAtOnce);
}

std::string TerminalCharset::encode(std::string_view text) const {
  if (isCp1251_) return std::string(text);
  // Each character as spelled on its own, so that only a character the terminal lacks
  // becomes '?'.
  const auto spelled = [&](char byte) {
    return spellings_[static_cast<unsigned char>(byte)].value_or("?");
  };
  std::size_t size = 0;
  for (const char byte : text) size += spelled(byte).size();
  std::string result(size, '\0');
  char* to = result.data();
  for (const char byte : text) to = std::ranges::copy(spelled(byte), to).out;
  return result;
}

bool TerminalCharset::decode(std::string_view bytes, std::string& out) {
  if (isCp1251_) {
    out.assign(bytes);
    return true;
  }
  if (isUtf8_) return utf8Decoder().decode(bytes, out);
  if (decoder_) return decoder_->decode(bytes, out);
  return convertExactly(fromTerminal_.descriptor(), bytes, out) == Outcome::kConverted;
}

void TerminalCharset::prepareForKeyPresses() {
  if (isUtf8_) utf8Decoder();
}

bool TerminalCharset::endsInsideCharacter(std::string_view bytes) {
  if (isCp1251_) return false;
  if (!isUtf8_) {
    return convertExactly(fromTerminal_.descriptor(), bytes, keyPressScratch_) ==
           Outcome::kIncomplete;
  }
  // As iconv would say: the bytes before the last character convert, and that character
  // has a lead byte and fewer continuation bytes than the lead asks for.
  std::size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 6 && isUtf8Continuation(bytes[lead - 1])) --lead;
  if (lead == 0) return false;
  --lead;
  const std::size_t needed = utf8CharacterSize(static_cast<unsigned char>(bytes[lead]));
  return bytes.size() - lead < needed &&
         utf8Decoder().decode(bytes.substr(0, lead), keyPressScratch_);
}

}  // namespace starsign
