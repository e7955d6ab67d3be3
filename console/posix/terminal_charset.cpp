#include "console/posix/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif
#include <strings.h>

#include <array>
#include <cerrno>

namespace starsign {
namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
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

std::size_t convertSome(iconv_t cd, const char** in, std::size_t* inLeft, char** out,
                        std::size_t* outLeft) {
  return callIconv(iconv, cd, in, inLeft, out, outLeft);
}

void resetShiftState(iconv_t cd) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
  if (nameIsOneOf(name, {"CP1251", "WINDOWS-1251"})) {
    isCp1251_ = true;
    return;
  }
  toTerminal_ = iconv_open(name.c_str(), kCp1251);
  fromTerminal_ = iconv_open(kCp1251, name.c_str());
  if (toTerminal_ == kNoConversion || fromTerminal_ == kNoConversion) {
    if (toTerminal_ != kNoConversion) iconv_close(toTerminal_);
    if (fromTerminal_ != kNoConversion) iconv_close(fromTerminal_);
    toTerminal_ = iconv_open("UTF-8", kCp1251);
    fromTerminal_ = iconv_open(kCp1251, "UTF-8");
  }
}

TerminalCharset::~TerminalCharset() {
  if (toTerminal_ != kNoConversion) iconv_close(toTerminal_);
  if (fromTerminal_ != kNoConversion) iconv_close(fromTerminal_);
}

std::string TerminalCharset::fromCp1251(std::string_view text) {
  if (isCp1251_) return std::string(text);
  resetShiftState(toTerminal_);
  std::string result;
  std::array<char, 16> buffer;  // room for any one character and a shift sequence
  // A character at a time (CP1251 has one byte each), so that only a character the
  // terminal lacks becomes '?'.
  for (const char& byte : text) {
    const char* in = &byte;
    std::size_t inLeft = 1;
    char* out = buffer.data();
    std::size_t outLeft = buffer.size();
    if (convertSome(toTerminal_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      result += '?';
    } else {
      result.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    }
  }
  char* out = buffer.data();
  std::size_t outLeft = buffer.size();
  convertSome(toTerminal_, nullptr, nullptr, &out, &outLeft);  // back to the initial shift state
  result.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
  return result;
}

TerminalCharset::Outcome TerminalCharset::convertToCp1251(std::string_view bytes,
                                                          std::string& out) {
  resetShiftState(fromTerminal_);
  // No charset takes fewer than one byte a character, so CP1251 never needs more room.
  out.resize(bytes.size());
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = convertSome(fromTerminal_, &in, &inLeft, &to, &toLeft);
  const int error = errno;
  out.resize(out.size() - toLeft);
  if (done == static_cast<std::size_t>(-1)) {
    return error == EINVAL ? Outcome::kIncomplete : Outcome::kInvalid;
  }
  // A positive count means iconv replaced characters it could not convert exactly.
  return done == 0 ? Outcome::kConverted : Outcome::kInvalid;
}

std::optional<std::string> TerminalCharset::toCp1251(std::string_view bytes) {
  if (isCp1251_) return std::string(bytes);
  std::string out;
  if (convertToCp1251(bytes, out) != Outcome::kConverted) return std::nullopt;
  return out;
}

bool TerminalCharset::endsInsideCharacter(std::string_view bytes) {
  if (isCp1251_) return false;
  std::string out;
  return convertToCp1251(bytes, out) == Outcome::kIncomplete;
}

}  // namespace starsign
