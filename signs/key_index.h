// A perfect hash over the 372 date keys as some charset spells them: a token's length and
// its first, middle and last four bytes name the one key it can be, and one comparison says whether
// it is that key.
//
// The hash reads bytes one by one as unsigned values, so it gives the same numbers on every
// machine, whatever its byte order or the signedness of char. Built while compiling for the
// CP1251 keys, and at start for the keys as the user's terminal spells them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "signs/sign_table.h"

namespace starsign {

template <std::size_t LongestKey>
class KeyIndex {
  static_assert(LongestKey <= 255, "key sizes are kept in a byte");

 public:
  // Nothing when the keys do not fit (shorter than four bytes or longer than LongestKey) or
  // no perfect hash was found for them, as when two keys are the same.
  static constexpr std::optional<KeyIndex> build(
      const std::array<std::string_view, kKeyCount>& keys) {
    KeyIndex index;
    for (std::size_t key = 0; key < kKeyCount; ++key) {
      const std::string_view text = keys[key];
      if (text.size() < kWordSize || text.size() > LongestKey) return std::nullopt;
      for (std::size_t i = 0; i < text.size(); ++i) index.keys_[key][i] = text[i];
      index.sizes_[key] = static_cast<std::uint8_t>(text.size());
      if (text.size() < index.shortest_) index.shortest_ = text.size();
      if (text.size() > index.longest_) index.longest_ = text.size();
    }
    for (std::uint64_t seed = 0; seed < kSeedsToTry; ++seed) {
      index.seed_ = seed;
      if (index.placeKeys()) return index;
    }
    return std::nullopt;
  }

  // The number of the key (its place in the list it was built from) that `token` equals.
  constexpr std::optional<std::size_t> find(std::string_view token) const {
    if (token.size() < shortest_ || token.size() > longest_) return std::nullopt;
    const std::uint16_t key = slots_[slotOf(hashOf(token))];
    if (key == kEmptySlot || textOf(key) != token) return std::nullopt;
    return key;
  }

 private:
  static constexpr std::size_t kWordSize = 4;
  static constexpr std::size_t kSlotBits =
      12;  // 4096 slots, a tenth full: few tries to place a bucket
  static constexpr std::size_t kBucketBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
  static constexpr std::uint16_t kEmptySlot = 0xFFFF;
  static constexpr std::uint64_t kSeedsToTry = 64;

  KeyIndex() = default;

  // Four bytes as one number, the first byte lowest: written out byte by byte, which
  // compilers turn into one load (and a byte swap where the machine is big-endian).
  static constexpr std::uint64_t wordAt(std::string_view text, std::size_t at) {
    const std::string_view word = text.substr(at, kWordSize);
    const auto byte = [&](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    };
    return byte(0) | byte(1) | byte(2) | byte(3);
  }

  // Mixes the length and the first, middle and last four bytes (which overlap in a short
  // token), so that every bit of them moves the top bits, where bucket and slot are taken
  // from.
  constexpr std::uint64_t hashOf(std::string_view text) const {
    const std::size_t last = text.size() - kWordSize;
    std::uint64_t hash = wordAt(text, 0) | wordAt(text, last) << 32;
    hash ^= (wordAt(text, last / 2) ^ (seed_ + text.size()) << 32) * 0x9E3779B97F4A7C15u;
    hash = (hash ^ hash >> 31) * 0xBF58476D1CE4E5B9u;
    hash = (hash ^ hash >> 29) * 0x94D049BB133111EBu;
    return hash;
  }

  static constexpr std::size_t bucketOf(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - kBucketBits));
  }

  // Each bucket's displacement moves all of its keys together, to slots no other key holds.
  constexpr std::size_t slotOf(std::uint64_t hash) const {
    return (static_cast<std::size_t>(hash) + displacements_[bucketOf(hash)]) & (kSlots - 1);
  }

  constexpr std::string_view textOf(std::size_t key) const {
    return {keys_[key].data(), sizes_[key]};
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
      hashes[key] = hashOf(textOf(key));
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

  std::array<std::array<char, LongestKey>, kKeyCount> keys_{};
  std::array<std::uint8_t, kKeyCount> sizes_{};
  std::size_t shortest_ = LongestKey;
  std::size_t longest_ = 0;
  std::uint64_t seed_ = 0;
  std::array<std::uint16_t, kBuckets> displacements_{};
  std::array<std::uint16_t, kSlots> slots_{};
};

}  // namespace starsign
