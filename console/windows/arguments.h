// The program's arguments as the user typed them. The C runtime's argv holds them in the ANSI
// code page, where a letter the code page lacks is "?": Cyrillic under an English Windows
// ("--ключ" reads "--????"), any letter beyond CP1251 under a Russian one.
#pragma once

#include <string>
#include <vector>

namespace starsign {

// The arguments after the program's name, from Windows' own UTF-16 command line, in UTF-8
// as the messages are.
std::vector<std::string> utf8Arguments();

}  // namespace starsign
