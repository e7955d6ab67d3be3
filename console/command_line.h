// The command line: --help and --version, answered before the console is touched. Every
// other argument is ignored, as the dialogue takes none.
#pragma once

#include <optional>

namespace starsign {

// The exit status when an option was answered, or nothing when the dialogue is to run.
// Throws ConsoleError when the answer cannot be written.
std::optional<int> answerOptions(int argc, char** argv);

}  // namespace starsign
