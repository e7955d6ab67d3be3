// Turns a terminal charset's bytes into CP1251 by table, so that a token costs a table step
// per byte instead of a call into iconv.
//
// The table is built once from how iconv spells each of the 256 CP1251 characters in the
// terminal's charset. It accepts a byte string only when it is those spellings one after
// another, so it never accepts more than iconv would, and is used only for charsets where
// that is the whole story: every character has one spelling and no spelling begins
// another (UTF-8 and the single-byte charsets; not stateful ones such as ISO-2022).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace starsign {

class Cp1251Decoder {
 public:
  // spellings[b] is CP1251 byte b in the terminal's charset, or nothing when it has none;
  // allAtOnce is all spelled characters converted in one go, in order, which equals their
  // spellings joined only when the charset keeps no state between characters. Nothing
  // comes back when the table would not be exact.
  static std::optional<Cp1251Decoder> build(
      const std::array<std::optional<std::string_view>, 256>& spellings,
      std::string_view allAtOnce);

  // Puts the CP1251 form of `bytes` in `out` and says true, or says false when they are not
  // CP1251 characters' spellings. `out` is reused, so a token costs no allocation.
  bool decode(std::string_view bytes, std::string& out) const;

 private:
  // Each node maps the next byte to kNoCharacter, to a whole character (its CP1251 byte),
  // or to the node that reads on (kToNode + its index). Node 0 starts a character.
  static constexpr std::int16_t kNoCharacter = -1;
  static constexpr std::int16_t kToNode = 256;
  using Node = std::array<std::int16_t, 256>;

  std::vector<Node> nodes_;
};

}  // namespace starsign
