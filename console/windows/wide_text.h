// Text between Windows' wide characters (UTF-16) and the bytes the program holds: UTF-8 for
// the messages, CP1251 for the dialogue.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace starsign {

std::wstring wideFromUtf8(std::string_view text);

// `wide` in `codePage`; a character the code page lacks becomes its default character.
std::string fromWide(std::wstring_view wide, UINT codePage);

}  // namespace starsign
