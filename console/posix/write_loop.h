// How bytes leave the program: the whole texts a write carries, and the plain writer for
// output made before the terminal is taken over or after it is given back (help, version,
// messages), with nothing to answer but a full output.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace starsign {

// Whole texts one after another, to go out in one write: `innerEnds` are the offsets in
// `bytes` where each text but the last ends.
struct Texts {
  std::string_view bytes;
  std::span<const std::uint32_t> innerEnds;
};

// Writes all of `bytes` to `fd`: an interrupted write is made again, a full output waited
// for; a write that takes nothing or fails otherwise ends the dialogue.
void writePlainly(int fd, std::string_view bytes);

}  // namespace starsign
