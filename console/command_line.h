// The command line, taken as GNU programs take it: -h or --help, --version, and an error for
// any other argument that starts with "-" (on Windows also "/?" and "-?" for help, and an
// error for any other that starts with "/"), all answered before the console is touched. The
// dialogue takes no operands, so other arguments (and a lone "-") are ignored.
#pragma once

#include <optional>

namespace starsign {

// The exit status when an option was answered or refused, or nothing when the dialogue is
// to run. Throws ConsoleError when the answer cannot be written. Windows' arguments are
// taken from its UTF-16 command line, not from argv.
std::optional<int> answerOptions(int argc, char** argv);

}  // namespace starsign
