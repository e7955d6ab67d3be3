/*
 * Converts a whole byte string with iconv in one call, on a descriptor cached per charset pair,
 * and yields text only if both the conversion and the final flush return 0.
 */
#include "tests/iconv_reference.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace starsign {
namespace {

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

// The descriptors opened so far, by source and target charset, closed at exit.
struct Descriptors {
  ~Descriptors() {
    for (const auto& [charsets, descriptor] : opened) {
      if (descriptor != kNotOpen) iconv_close(descriptor);
    }
  }
  std::map<std::pair<std::string, std::string>, iconv_t> opened;
};

iconv_t descriptorFor(const std::string& from, const std::string& to) {
  static Descriptors descriptors;
  // A new pair gets a null placeholder, which the next line replaces, so later calls reuse the
  // descriptor.
  const auto [at, isNew] = descriptors.opened.try_emplace({from, to});
  if (isNew) at->second = iconv_open(to.c_str(), from.c_str());
  if (at->second == kNotOpen) {
    std::fprintf(stderr, "iconv cannot convert from %s to %s\n", from.c_str(), to.c_str());
    std::abort();
  }
  return at->second;
}

}  // namespace

IconvVerdict iconvVerdict(const std::string& from, const std::string& to, std::string_view bytes) {
  const iconv_t cd = descriptorFor(from, to);
  // The cached descriptor may still hold shift state from an earlier conversion, so it is reset
  // first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(bytes.size() * 8 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* toBytes = out.data();
  std::size_t toLeft = out.size();
  // Characters converted inexactly are counted in the result, so anything but 0 fails.
  if (iconv(cd, &in, &inLeft, &toBytes, &toLeft) != 0) return {std::nullopt, errno == EINVAL};
  // Flushes any pending output and the closing shift sequence, which stateful charsets need.
  if (iconv(cd, nullptr, nullptr, &toBytes, &toLeft) != 0) return {};
  // Drops the unused tail: 3 bytes in give a 32-byte buffer, and with 30 left over, 2 remain.
  out.resize(out.size() - toLeft);
  return {out, false};
}

}  // namespace starsign
