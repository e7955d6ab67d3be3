// A token as typed on the terminal, turned into the CP1251 form the sign table is keyed in.
#pragma once

#include <string>

#include "console/console.h"
#include "console/posix/terminal_charset.h"
#include "console/token_reader.h"
#include "signs/sign_table.h"

namespace starsign {

// How much of a token is kept: no charset needs more than four bytes for a character, so
// a key never takes more.
inline constexpr std::size_t kLongestKeptToken = kLongestKey * 4;

// Exact only when the whole token was kept and every byte of it is part of a character
// that CP1251 has. `scratch` is reused from token to token, so that decoding allocates
// nothing.
Token typedToken(const TokenBytes& bytes, TerminalCharset& charset, std::string& scratch);

}  // namespace starsign
