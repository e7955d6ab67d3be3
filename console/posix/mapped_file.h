// A file's bytes mapped into memory, read-only, for as long as the object lives: read in
// place, with no allocation of the program's own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace starsign {

class MappedFile {
 public:
  // Nothing when `path` is no regular file that can be opened and mapped, or is empty.
  static std::optional<MappedFile> open(const char* path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  std::span<const unsigned char> bytes() const { return {bytes_, size_}; }

 private:
  MappedFile(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  const unsigned char* bytes_;
  std::size_t size_;
};

}  // namespace starsign
