// How UTF-8 spells each CP1251 character, worked out while compiling, so that a UTF-8
// terminal needs no conversion module and its start costs no call into iconv.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace starsign {

struct Utf8Spelling {
  std::array<char, 3> bytes{};  // CP1251's characters all lie below U+10000
  std::size_t size = 0;

  constexpr std::string_view text() const { return {bytes.data(), size}; }
};

namespace cp1251_in_utf8 {

// The character each byte from 0x80 up stands for; 0x98 stands for none.
constexpr char32_t kUnassigned = 0;
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,  // 0x80
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,  // 0x88
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,  // 0x90
    kUnassigned,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,  // 0x98
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,  // 0xA0
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,  // 0xA8
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,  // 0xB0
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,  // 0xB8
    // 0xC0 to 0xFF: А to я, in alphabetical order (Ё and ё stand apart, above).
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

constexpr Utf8Spelling utf8Of(char32_t code) {
  Utf8Spelling spelling;
  const auto put = [&](char32_t bits) {
    spelling.bytes[spelling.size++] = static_cast<char>(bits);
  };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | code >> 6);
    put(0x80 | (code & 0x3F));
  } else {
    put(0xE0 | code >> 12);
    put(0x80 | (code >> 6 & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  return spelling;
}

constexpr std::array<Utf8Spelling, 256> buildSpellings() {
  std::array<Utf8Spelling, 256> spellings{};
  for (char32_t byte = 0; byte < 0x80; ++byte) spellings[byte] = utf8Of(byte);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] != kUnassigned) spellings[0x80 + i] = utf8Of(kUpperHalf[i]);
  }
  return spellings;
}

}  // namespace cp1251_in_utf8

// kCp1251InUtf8[b] is CP1251 byte b in UTF-8; empty where CP1251 assigns no character.
inline constexpr std::array<Utf8Spelling, 256> kCp1251InUtf8 = cp1251_in_utf8::buildSpellings();

namespace cp1251_in_utf8 {

constexpr std::size_t kJoinedSize = [] {
  std::size_t size = 0;
  for (const Utf8Spelling& spelling : kCp1251InUtf8) size += spelling.size;
  return size;
}();

}  // namespace cp1251_in_utf8

// Every spelling of kCp1251InUtf8, in order, one after another.
inline constexpr std::array<char, cp1251_in_utf8::kJoinedSize> kCp1251InUtf8Joined = [] {
  std::array<char, cp1251_in_utf8::kJoinedSize> joined{};
  std::size_t size = 0;
  for (const Utf8Spelling& spelling : kCp1251InUtf8) {
    for (const char byte : spelling.text()) joined[size++] = byte;
  }
  return joined;
}();

}  // namespace starsign
