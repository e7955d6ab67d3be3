// A compiled message catalog (a GNU .mo file) read in place, without allocating, so that a
// message can be found when memory has run out: the Windows build carries its catalogs
// inside the program, the POSIX build maps the installed one into memory.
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

  // The same by the entry's place in the catalog, from 0 to size() - 1.
  std::uint32_t size() const { return count_; }
  std::optional<std::uint32_t> indexOf(std::string_view original) const;
  // Ended by a NUL, as every string in a catalog that read() accepted.
  std::string_view translation(std::uint32_t index) const { return entry(translations_, index); }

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
