// A compiled message catalog (a GNU .mo file) read in place, without allocating: the Windows
// build carries its catalogs inside the program, where there is no gettext to read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace starsign {

class MessageCatalog {
 public:
  // Nothing unless `bytes` are a .mo file of a revision this reader knows, with every string
  // inside the bytes and ended by a NUL. The bytes must outlive the catalog.
  static std::optional<MessageCatalog> read(std::span<const unsigned char> bytes);

  // The translation of `original`, ended by a NUL; nullptr when the catalog has none.
  const char* find(std::string_view original) const;

 private:
  MessageCatalog(std::span<const unsigned char> bytes, bool swapped, std::uint32_t count,
                 std::uint32_t originals, std::uint32_t translations);

  std::uint32_t word(std::size_t offset) const;
  // The string that the table at `table` lists at `index`.
  std::string_view entry(std::uint32_t table, std::uint32_t index) const;
  bool entryIsValid(std::uint32_t table, std::uint32_t index) const;

  std::span<const unsigned char> bytes_;
  bool swapped_;  // written in the other byte order than this machine's
  std::uint32_t count_;
  std::uint32_t originals_;     // offset of the table of originals, sorted by msgfmt
  std::uint32_t translations_;  // offset of the table of translations, in the same order
};

}  // namespace starsign
