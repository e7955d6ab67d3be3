/*
 * Converts by explicit length, so the views need no terminating zero.
 */
#include "console/windows/wide_text.h"

namespace starsign {

std::wstring wideFromUtf8(std::string_view text) {
  const int length = static_cast<int>(text.size());
  // UTF-8 never takes fewer bytes than UTF-16 takes units ("я": two bytes, one unit), so this size
  // suffices.
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), length)));
  return wide;
}

std::string fromWide(std::wstring_view wide, UINT codePage) {
  const int length = static_cast<int>(wide.size());
  // Without a buffer this call only counts bytes; empty text gives 0 and so an empty string.
  const int size =
      WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace starsign
