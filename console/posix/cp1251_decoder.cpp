#include "console/posix/cp1251_decoder.h"

namespace starsign {
namespace {

// Enough for UTF-8 and the single-byte charsets, so that the table is not moved as it grows.
constexpr std::size_t kNodesReserved = 16;

}  // namespace

std::optional<Cp1251Decoder> Cp1251Decoder::build(
    const std::array<std::optional<std::string_view>, 256>& spellings, std::string_view allAtOnce) {
  std::size_t joined = 0;  // how much of allAtOnce the spellings so far have matched
  Cp1251Decoder decoder;
  decoder.nodes_.reserve(kNodesReserved);
  decoder.nodes_.emplace_back();
  decoder.nodes_[0].fill(kNoCharacter);
  for (std::size_t byte = 0; byte < spellings.size(); ++byte) {
    if (!spellings[byte]) continue;
    const std::string_view spelling = *spellings[byte];
    if (spelling.empty()) return std::nullopt;
    // Converted together, the characters come out otherwise: the charset carries state.
    if (allAtOnce.substr(joined, spelling.size()) != spelling) return std::nullopt;
    joined += spelling.size();
    std::size_t node = 0;
    for (std::size_t i = 0; i < spelling.size(); ++i) {
      std::int16_t& next = decoder.nodes_[node][static_cast<unsigned char>(spelling[i])];
      const bool last = i + 1 == spelling.size();
      if (last) {
        // Taken already: two characters share a spelling, or one spelling begins another.
        if (next != kNoCharacter) return std::nullopt;
        next = static_cast<std::int16_t>(byte);
      } else if (next == kNoCharacter) {
        next = static_cast<std::int16_t>(kToNode + decoder.nodes_.size());
        node = decoder.nodes_.size();
        decoder.nodes_.emplace_back();
        decoder.nodes_.back().fill(kNoCharacter);
      } else if (next < kToNode) {
        return std::nullopt;  // a shorter spelling begins this one
      } else {
        node = static_cast<std::size_t>(next - kToNode);
      }
    }
  }
  if (joined != allAtOnce.size()) return std::nullopt;  // as above: more came out
  return decoder;
}

bool Cp1251Decoder::decode(std::string_view bytes, std::string& out) const {
  out.resize(bytes.size());  // never more characters than bytes
  // Locals, so that the stores through a char pointer cannot be taken to change the table.
  char* const to = out.data();
  const Node* const nodes = nodes_.data();
  std::size_t size = 0;
  std::size_t node = 0;
  for (const char byte : bytes) {
    const std::int16_t next = nodes[node][static_cast<unsigned char>(byte)];
    if (next == kNoCharacter) return false;
    if (next < kToNode) {
      to[size++] = static_cast<char>(next);
      node = 0;
    } else {
      node = static_cast<std::size_t>(next - kToNode);
    }
  }
  if (node != 0) return false;  // the bytes stop inside a character
  out.resize(size);
  return true;
}

}  // namespace starsign
