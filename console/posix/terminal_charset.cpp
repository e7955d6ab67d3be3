#include "console/posix/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif
#include <strings.h>

#include <array>
#include <cerrno>
#include <initializer_list>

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

// iconv takes `char**` for its input on some systems and `const char**` on others.
template <typename Input>
std::size_t callIconv(std::size_t (*convert)(iconv_t, Input, std::size_t*, char**, std::size_t*),
                      iconv_t cd, const char** in, std::size_t* inLeft, char** out,
                      std::size_t* outLeft) {
  return convert(cd, const_cast<Input>(in), inLeft, out, outLeft);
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

}  // namespace

std::string TerminalCharset::nameFromLocale() {
  const locale_t userLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (userLocale == static_cast<locale_t>(nullptr)) return "UTF-8";
  std::string name = nl_langinfo_l(CODESET, userLocale);
  freelocale(userLocale);
  if (name.empty() || nameIsOneOf(name, {"ANSI_X3.4-1968", "US-ASCII", "ASCII", "646"})) {
    return "UTF-8";
  }
  return name;
}

TerminalCharset::TerminalCharset(const std::string& name) {
  keyPressScratch_.reserve(kKeyPressScratch);
  if (nameIsOneOf(name, {"CP1251", "WINDOWS-1251"})) {
    isCp1251_ = true;
    return;
  }
  iconv_t toTerminal = iconv_open(name.c_str(), kCp1251);
  fromTerminal_ = iconv_open(kCp1251, name.c_str());
  if (toTerminal == kNoConversion || fromTerminal_ == kNoConversion) {
    if (toTerminal != kNoConversion) iconv_close(toTerminal);
    if (fromTerminal_ != kNoConversion) iconv_close(fromTerminal_);
    toTerminal = iconv_open("UTF-8", kCp1251);
    fromTerminal_ = iconv_open(kCp1251, "UTF-8");
  }
  spellEveryCharacter(toTerminal);
  iconv_close(toTerminal);
}

TerminalCharset::~TerminalCharset() {
  if (fromTerminal_ != kNoConversion) iconv_close(fromTerminal_);
}

void TerminalCharset::spellEveryCharacter(iconv_t toTerminal) {
  std::string spelled;  // every character that has a spelling, in order
  for (std::size_t byte = 0; byte < spellings_.size(); ++byte) {
    const char character = static_cast<char>(byte);
    std::string spelling;
    if (convertExactly(toTerminal, {&character, 1}, spelling) != Outcome::kConverted) continue;
    spellings_[byte] = spelling;
    spelled += character;
  }
  std::string allAtOnce;
  if (convertExactly(toTerminal, spelled, allAtOnce) != Outcome::kConverted) return;
  decoder_ = Cp1251Decoder::build(spellings_, allAtOnce);
}

std::string TerminalCharset::encode(std::string_view text) const {
  if (isCp1251_) return std::string(text);
  // Each character as spelled on its own, so that only a character the terminal lacks
  // becomes '?'.
  std::string result;
  for (const char byte : text) {
    const std::optional<std::string>& spelling = spellings_[static_cast<unsigned char>(byte)];
    result += spelling ? *spelling : "?";
  }
  return result;
}

std::optional<std::string> TerminalCharset::decode(std::string_view bytes) {
  std::string out;
  if (!decode(bytes, out)) return std::nullopt;
  return out;
}

bool TerminalCharset::decode(std::string_view bytes, std::string& out) {
  if (isCp1251_) {
    out.assign(bytes);
    return true;
  }
  if (decoder_) return decoder_->decode(bytes, out);
  return convertExactly(fromTerminal_, bytes, out) == Outcome::kConverted;
}

bool TerminalCharset::endsInsideCharacter(std::string_view bytes) {
  if (isCp1251_) return false;
  return convertExactly(fromTerminal_, bytes, keyPressScratch_) == Outcome::kIncomplete;
}

}  // namespace starsign
