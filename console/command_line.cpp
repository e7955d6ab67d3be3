// Options are taken in order and the first one decides, as getopt_long and coreutils have it:
// "--" ends them, a long option may be shortened to any unambiguous start ("--vers"), and
// short options may be run together ("-h..." is help whatever follows).

#include "console/command_line.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/messages.h"
#include "console/version.h"

namespace starsign {
namespace {

// The status of a command line that cannot be taken, as ls and grep give it.
constexpr int kUsageError = 2;

constexpr std::string_view kCopyright = "Copyright (C) 2026 The starsign authors\n";

const char* help() {
#if defined(_WIN32)
  return translated(
      "Usage: starsign [OPTION]...\n"
      "Tell the star sign of a date typed in Russian.\n"
      "\n"
      "With no option, starsign holds a dialogue. Each cycle it shows its title and a\n"
      "prompt, reads one word, answers with the star sign when the word is a date, and\n"
      "waits for a key press. A date is a day from 1 to 31 without a leading zero,\n"
      "followed at once by the Russian name of the month in the nominative and in\n"
      "lower case. The dialogue goes on until its input ends (Ctrl+Z, then Enter) or\n"
      "it is interrupted (Ctrl+C).\n"
      "\n"
      "  -h, --help, /?  display this help and exit\n"
      "      --version   display the version and the licence, and exit\n");
#else
  return translated(
      "Usage: starsign [OPTION]...\n"
      "Tell the star sign of a date typed in Russian.\n"
      "\n"
      "With no option, starsign holds a dialogue. Each cycle it shows its title and a\n"
      "prompt, reads one word, answers with the star sign when the word is a date, and\n"
      "waits for a key press. A date is a day from 1 to 31 without a leading zero,\n"
      "followed at once by the Russian name of the month in the nominative and in\n"
      "lower case. The dialogue goes on until its input ends (Ctrl+D at the start of\n"
      "a line, while it waits for a word) or it is interrupted (Ctrl+C).\n"
      "\n"
      "  -h, --help     display this help and exit\n"
      "      --version  display the version and the licence, and exit\n"
      "\n"
      "Full documentation: man starsign\n");
#endif
}

std::string version() {
  return "starsign " + std::string(kVersion) + "\n" + std::string(kCopyright) +
         translated(
             "License MIT: <https://opensource.org/licenses/MIT>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n");
}

int printed(std::string_view text) {
  printWithoutConsole(text);
  return EXIT_SUCCESS;
}

// Says what is wrong with the command line: `message` (translated) with `argument` in place
// of its "%s", then where to read how it is used.
int refused(std::string_view text, std::string_view argument) {
  const std::size_t at = text.find("%s");
  const std::string_view before = text.substr(0, at);
  const std::string_view after = at == std::string_view::npos ? "" : text.substr(at + 2);
  printToStandardError({"starsign: ", before, argument, after, "\n",
                        translated("Try 'starsign --help' for more information."), "\n"});
  return kUsageError;
}

enum class LongOption { kHelp, kVersion, kUnknown };

// `name` (after the "--", before any "=") is an option's name or an unambiguous start of one.
LongOption longOption(std::string_view name) {
  if (name.empty()) return LongOption::kUnknown;
  if (std::string_view("help").starts_with(name)) return LongOption::kHelp;
  if (std::string_view("version").starts_with(name)) return LongOption::kVersion;
  return LongOption::kUnknown;
}

std::optional<int> answerLongOption(std::string_view argument) {
  const std::string_view written = argument.substr(2);
  const std::size_t equals = written.find('=');
  const LongOption option = longOption(written.substr(0, equals));
  if (option == LongOption::kUnknown) {
    return refused(translated("unrecognized option '%s'"), argument);
  }
  const std::string_view name = option == LongOption::kHelp ? "--help" : "--version";
  if (equals != std::string_view::npos) {
    return refused(translated("option '%s' doesn't allow an argument"), name);
  }
  return option == LongOption::kHelp ? printed(help()) : printed(version());
}

}  // namespace

std::optional<int> answerOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
#if defined(_WIN32)
    if (argument == "/?") return printed(help());
#endif
    if (argument.size() < 2 || argument[0] != '-') continue;  // an operand, or "-"
    if (argument[1] == '-') return answerLongOption(argument);
    if (argument[1] == 'h') return printed(help());
    return refused(translated("invalid option -- '%s'"), argument.substr(1, 1));
  }
  return std::nullopt;
}

}  // namespace starsign
