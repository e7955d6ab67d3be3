/*
 * Looks up translations by offset in a catalog's raw bytes, copying no string. read() checks the
 * header, both tables and every string once, and gives a catalog only if all of them pass. Later
 * lookups rely on those checks: a binary search over the originals yields an index, and the same
 * index in the other table gives the translation.
 */
#include "console/message_catalog.h"

#include <cstring>

namespace starsign {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kEntrySize = 8;  // a string's length, then its offset

constexpr std::uint32_t swapBytes(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) | (value << 24);
}

// Copies the word out with memcpy because the offset need not be aligned for a uint32_t. The
// caller ensures that four bytes are there.
std::uint32_t wordAt(std::span<const unsigned char> bytes, std::size_t offset, bool swapped) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return swapped ? swapBytes(value) : value;
}

}  // namespace

std::optional<MessageCatalog> MessageCatalog::read(std::span<const unsigned char> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  bool swapped = false;
  if (wordAt(bytes, 0, false) != kMagic) {
    // A magic that reads as 0xde120495 here marks the other byte order, so every later word is
    // swapped.
    if (wordAt(bytes, 0, true) != kMagic) return std::nullopt;
    swapped = true;
  }
  // The major revision is the high half; 0 and 1 differ only in what this reader ignores.
  if ((wordAt(bytes, 4, swapped) >> 16) > 1) return std::nullopt;
  const std::uint32_t count = wordAt(bytes, 8, swapped);
  const std::uint32_t originals = wordAt(bytes, 12, swapped);
  const std::uint32_t translations = wordAt(bytes, 16, swapped);
  for (const std::uint32_t table : {originals, translations}) {
    // Dividing the space left keeps count * kEntrySize from overflowing. With 128 bytes and a
    // table at 28, 100 / 8 lets at most 12 entries through.
    if (table > bytes.size() || count > (bytes.size() - table) / kEntrySize) return std::nullopt;
  }
  const MessageCatalog catalog(bytes, swapped, count, originals, translations);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!catalog.entryIsValid(originals, i) || !catalog.entryIsValid(translations, i)) {
      return std::nullopt;
    }
  }
  return catalog;
}

MessageCatalog::MessageCatalog(std::span<const unsigned char> bytes, bool swapped,
                               std::uint32_t count, std::uint32_t originals,
                               std::uint32_t translations)
    : bytes_(bytes),
      swapped_(swapped),
      count_(count),
      originals_(originals),
      translations_(translations) {}

std::uint32_t MessageCatalog::word(std::size_t offset) const {
  return wordAt(bytes_, offset, swapped_);
}

bool MessageCatalog::entryIsValid(std::uint32_t table, std::uint32_t index) const {
  const std::size_t at = table + std::size_t{index} * kEntrySize;
  const std::size_t length = word(at);
  const std::size_t offset = word(at + 4);
  // The offset is checked first so that the subtraction cannot wrap. The strict < leaves room for
  // the NUL: in 100 bytes, a string at 90 may be 9 long, with its NUL at 99.
  return offset <= bytes_.size() && length < bytes_.size() - offset &&
         bytes_[offset + length] == '\0';
}

std::string_view MessageCatalog::entry(std::uint32_t table, std::uint32_t index) const {
  const std::size_t at = table + std::size_t{index} * kEntrySize;
  return {reinterpret_cast<const char*>(bytes_.data()) + word(at + 4), word(at)};
}

const char* MessageCatalog::find(std::string_view original) const {
  const std::optional<std::uint32_t> index = indexOf(original);
  return index ? translation(*index).data() : nullptr;
}

std::optional<std::uint32_t> MessageCatalog::indexOf(std::string_view original) const {
  // msgfmt sorts the originals bytewise, as string_view compares them.
  std::uint32_t low = 0;
  // The range still to search is [low, high), so an empty catalog skips the loop.
  std::uint32_t high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view candidate = entry(originals_, middle);
    if (candidate == original) return middle;
    if (candidate < original) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

}  // namespace starsign
