// The program's own messages (the help, the licence lines of --version, every error) in the
// user's language, from the catalogs that po/ holds. The dialogue's texts are not among
// them: they are the same in every language.
//
// English texts are marked for xgettext where they are written: the argument of
// translated(), failWithErrno(), failWithoutReason() and failWithLastError() (see po/README).
#pragma once

#include <initializer_list>
#include <string_view>

namespace starsign {

// Takes the language of the messages, and the charset they are written in, from the user's
// environment. Called once, before any message is looked up.
void chooseMessageLanguage();

// `english` in the user's language, or `english` itself where no catalog has it, in the
// charset printWithoutConsole() and printToStandardError() write. It lives for the whole run.
const char* translated(const char* english);

// Writes `parts` to standard error as one piece, allocating nothing, so that it serves even
// when memory has run out. A failure is ignored: there is nowhere left to report it.
void printToStandardError(std::initializer_list<std::string_view> parts) noexcept;

}  // namespace starsign
