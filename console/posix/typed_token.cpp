/*
 * Turns a typed token into CP1251, refusing one cut short before any decoding is tried.
 */
#include "console/posix/typed_token.h"

namespace starsign {

Token typedToken(const TokenBytes& bytes, TerminalCharset& charset, std::string& scratch) {
  if (!bytes.whole || !charset.toCp1251(bytes.kept, scratch)) return Token{{}, false};
  return Token{scratch, true};
}

}  // namespace starsign
