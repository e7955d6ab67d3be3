// A perfect hash over the 372 date keys as some charset spells them: a token's length and
// three words of it (its first, middle and last four or eight bytes, which between them hold
// every byte of a key) name the one key it can be, and comparing those words with that key's
// says whether it is that key.
//
// Words are made of bytes read one by one as unsigned values, so they are the same numbers
// on every machine, whatever its byte order or the signedness of char. Built while compiling
// for the CP1251 keys, and at start for the keys as the user's terminal spells them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "signs/sign_table.h"

namespace starsign {

class KeyIndex {
 public:
  // Three words of eight bytes hold a key of at most 24.
  static constexpr std::size_t kLongestKey = 24;
  static constexpr std::size_t kShortestKey = 4;

  // Nothing when the keys do not fit (shorter than four bytes or longer than 24) or no
  // perfect hash was found for them, as when two keys are the same.
  static constexpr std::optional<KeyIndex> build(
      const std::array<std::string_view, kKeyCount>& keys) {
    KeyIndex index;
    for (std::size_t key = 0; key < kKeyCount; ++key) {
      const std::string_view text = keys[key];
      if (text.size() < kShortestKey || text.size() > kLongestKey) return std::nullopt;
      index.words_[key] = wordsOf(text);
      index.sizes_[key] = static_cast<std::uint8_t>(text.size());
      index.shortest_ = std::min(index.shortest_, text.size());
      index.longest_ = std::max(index.longest_, text.size());
    }
    for (std::uint64_t seed = 0; seed < kSeedsToTry; ++seed) {
      index.seed_ = seed;
      if (index.placeKeys()) return index;
    }
    return std::nullopt;
  }

  // The number of the key (its place in the list it was built from) that `token` equals.
  constexpr std::optional<std::uint16_t> find(std::string_view token) const {
    if (token.size() < shortest_ || token.size() > longest_) return std::nullopt;
    const Words words = wordsOf(token);
    const std::uint16_t key = slots_[slotOf(hashOf(words, token.size()))];
    if (key == kEmptySlot || sizes_[key] != token.size() || !same(words_[key], words)) {
      return std::nullopt;
    }
    return key;
  }

 private:
  using Words = std::array<std::uint64_t, 3>;

  static constexpr std::size_t kSlotBits = 12;  // 4096 slots, a tenth full: few tries a bucket
  static constexpr std::size_t kBucketBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
  static constexpr std::uint16_t kEmptySlot = 0xFFFF;
  static constexpr std::uint64_t kSeedsToTry = 64;

  KeyIndex() = default;

  // `size` bytes from `bytes` as one number, the first byte lowest: spelled out byte by
  // byte, which compilers turn into one load (and a byte swap where the machine is
  // big-endian).
  template <std::size_t size>
  static constexpr std::uint64_t wordAt(const char* bytes) {
    return [&]<std::size_t... i>(std::index_sequence<i...>) {
      return ((std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i)) | ...);
    }
    (std::make_index_sequence<size>());
  }

  // The first, middle and last word of a text of four bytes or more: eight bytes each
  // where it has eight, four otherwise. They overlap in a short text and together hold
  // every byte of one up to three words long.
  static constexpr Words wordsOf(std::string_view text) {
    if (text.size() >= 8) {
      const std::size_t last = text.size() - 8;
      const char* const bytes = text.data();
      return {wordAt<8>(bytes), wordAt<8>(bytes + last / 2), wordAt<8>(bytes + last)};
    }
    const std::size_t last = text.size() - 4;
    const char* const bytes = text.data();
    return {wordAt<4>(bytes), wordAt<4>(bytes + last / 2), wordAt<4>(bytes + last)};
  }

  // Spelled out: std::array's == calls memcmp.
  static constexpr bool same(const Words& a, const Words& b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) == 0;
  }

  // Mixes the words and the length into the top bits, where the bucket is taken from, and
  // the low ones, where the slot is. The low bits see only the words' lower bytes; the rest
  // reach the slot through the bucket's displacement, and the compare decides in any case.
  constexpr std::uint64_t hashOf(const Words& words, std::size_t size) const {
    std::uint64_t hash = (words[0] ^ seed_) * 0x9E3779B97F4A7C15u;
    hash += (words[1] ^ size) * 0xC2B2AE3D27D4EB4Fu;
    hash += words[2] * 0x165667B19E3779F9u;
    return hash ^ hash >> 29;
  }

  static constexpr std::size_t bucketOf(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - kBucketBits));
  }

  // Each bucket's displacement moves all of its keys together, to slots no other key holds.
  constexpr std::size_t slotOf(std::uint64_t hash) const {
    return (static_cast<std::size_t>(hash) + displacements_[bucketOf(hash)]) & (kSlots - 1);
  }

  // Hash and displace: the fullest buckets first, each given the smallest displacement
  // that puts all of its keys in free slots.
  constexpr bool placeKeys() {
    slots_.fill(kEmptySlot);
    displacements_.fill(0);
    // The keys grouped by bucket: bucket b's are members[starts[b]] to members[starts[b + 1]].
    std::array<std::uint64_t, kKeyCount> hashes{};
    std::array<std::size_t, kBuckets + 1> starts{};
    for (std::size_t key = 0; key < kKeyCount; ++key) {
      hashes[key] = hashOf(words_[key], sizes_[key]);
      ++starts[bucketOf(hashes[key]) + 1];
    }
    std::size_t fullest = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      fullest = std::max(fullest, starts[bucket + 1]);
      starts[bucket + 1] += starts[bucket];
    }
    std::array<std::size_t, kKeyCount> members{};
    std::array<std::size_t, kBuckets> filled{};
    for (std::size_t key = 0; key < kKeyCount; ++key) {
      const std::size_t bucket = bucketOf(hashes[key]);
      members[starts[bucket] + filled[bucket]++] = key;
    }
    for (std::size_t size = fullest; size > 0; --size) {
      for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
        if (starts[bucket + 1] - starts[bucket] != size) continue;
        const auto* const first = members.data() + starts[bucket];
        if (!placeBucket(bucket, {first, size}, hashes)) return false;
      }
    }
    return true;
  }

  constexpr bool placeBucket(std::size_t bucket, std::span<const std::size_t> keys,
                             const std::array<std::uint64_t, kKeyCount>& hashes) {
    for (std::size_t displacement = 0; displacement < kSlots; ++displacement) {
      displacements_[bucket] = static_cast<std::uint16_t>(displacement);
      std::size_t placed = 0;
      while (placed < keys.size() && slots_[slotOf(hashes[keys[placed]])] == kEmptySlot) {
        slots_[slotOf(hashes[keys[placed]])] = static_cast<std::uint16_t>(keys[placed]);
        ++placed;
      }
      if (placed == keys.size()) return true;
      // Take back this try's keys; those of earlier buckets stay.
      while (placed > 0) slots_[slotOf(hashes[keys[--placed]])] = kEmptySlot;
    }
    return false;
  }

  std::array<Words, kKeyCount> words_{};
  std::array<std::uint8_t, kKeyCount> sizes_{};
  std::size_t shortest_ = kLongestKey;
  std::size_t longest_ = 0;
  std::uint64_t seed_ = 0;
  std::array<std::uint16_t, kBuckets> displacements_{};
  std::array<std::uint16_t, kSlots> slots_{};
};

}  // namespace starsign
