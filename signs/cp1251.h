// Code-page-1251 text constants written as readable UTF-8 source.
//
// cp1251<u8"Вы Рак"> is a std::string_view of the CP1251 bytes of that text, made while
// compiling. u8 literals are UTF-8 whatever the compiler's execution charset, so GCC, Clang
// and MinGW all yield the same bytes. Only ASCII and the Russian letters can be spelled; any
// other character stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace starsign {

template <std::size_t N>
struct Utf8Literal {
  // Implicit so that a string literal can stand as the template argument.
  consteval Utf8Literal(const char8_t (&text)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  char8_t chars[N];
};

template <std::size_t Capacity>
struct Cp1251Bytes {
  std::array<char, Capacity> bytes{};
  std::size_t size = 0;
};

// CP1251 puts А..я (U+0410..U+044F) at 0xC0..0xFF, Ё at 0xA8 and ё at 0xB8.
consteval char cp1251FromCodePoint(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  if (code >= 0x410 && code <= 0x44F) return static_cast<char>(code - 0x410 + 0xC0);
  if (code == 0x401) return static_cast<char>(0xA8);
  if (code == 0x451) return static_cast<char>(0xB8);
  throw "character has no place in this converter";
}

template <std::size_t N>
consteval Cp1251Bytes<N> encodeCp1251(const Utf8Literal<N>& text) {
  Cp1251Bytes<N> out;
  const std::size_t end = N - 1;  // the literal's terminating zero
  for (std::size_t i = 0; i < end;) {
    const char32_t lead = text.chars[i];
    char32_t code = lead;
    if (lead >= 0x80) {
      // Every character this converter knows is one or two UTF-8 bytes long.
      if ((lead & 0xE0) != 0xC0 || i + 1 >= end) throw "not a two-byte UTF-8 sequence";
      code = ((lead & 0x1F) << 6) | (text.chars[i + 1] & 0x3F);
      ++i;
    }
    ++i;
    out.bytes[out.size++] = cp1251FromCodePoint(code);
  }
  return out;
}

template <Utf8Literal text>
inline constexpr auto cp1251Storage = encodeCp1251(text);

template <Utf8Literal text>
inline constexpr std::string_view cp1251 = {cp1251Storage<text>.bytes.data(),
                                            cp1251Storage<text>.size};

}  // namespace starsign
