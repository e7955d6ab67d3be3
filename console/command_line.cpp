// Options are taken in order and the first one decides, as getopt_long and coreutils have it:
// "--" ends them, a long option may be shortened to any unambiguous start ("--vers"), and
// short options may be run together ("-h..." is help whatever follows). On Windows a word
// that begins with "/" is an option too, as Windows programs take it: "/?" is help and any
// other is refused; "-?" is help as "-h" is.

#include "console/command_line.h"

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/messages.h"
#include "console/version.h"

#if defined(_WIN32)
#include <vector>

#include "console/windows/arguments.h"
#endif

namespace starsign {
namespace {

// The status of a command line that cannot be taken, as ls and grep give it.
constexpr int kUsageError = 2;

constexpr std::string_view kCopyright = "Copyright (C) 2026 The starsign authors\n";

// The help: the paragraphs every platform shares, with the platform's lines. The dialogue's
// paragraph ends in a sentence of the platform's own, which goes on the line where the
// shared sentences end.
std::string help() {
  std::string text = translated(
      "Usage: starsign [OPTION]...\n"
      "Tell the star sign of a date typed in Russian.\n");
  text += "\n";
  text += translated(
      "With no option, starsign holds a dialogue. Each cycle it shows its title and a\n"
      "prompt, reads one word, answers with the star sign when the word is a date, and\n"
      "waits for a key press. A date is a day from 1 to 31 without a leading zero,\n"
      "followed at once by the Russian name of the month in the nominative and in\n"
      "lower case.");
  text += " ";
#if defined(_WIN32)
  text += translated(
      // TRANSLATORS: this sentence goes on the line where the one before it ends.
      "The dialogue goes on until its input ends (Ctrl+Z, then Enter) or\n"
      "it is interrupted (Ctrl+C).\n");
  text += "\n";
  text += translated(
      "  -h, --help, /?  display this help and exit\n"
      "      --version   display the version and the licence, and exit\n");
#else
  text += translated(
      // TRANSLATORS: this sentence goes on the line where the one before it ends.
      "The dialogue goes on until its input ends (Ctrl+D at the start of\n"
      "a line, while it waits for a word) or it is interrupted (Ctrl+C).\n");
  text += "\n";
  text += translated(
      "  -h, --help     display this help and exit\n"
      "      --version  display the version and the licence, and exit\n");
  text += "\n";
  text += translated("Full documentation: man starsign\n");
#endif
  return text;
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
int refused(std::string_view message, std::string_view argument) {
  const std::size_t at = message.find("%s");
  const std::string_view before = message.substr(0, at);
  const std::string_view after = at == std::string_view::npos ? "" : message.substr(at + 2);
  printToStandardError({"starsign: ", before, argument, after, "\n",
                        translated("Try 'starsign --help' for more information."), "\n"});
  return kUsageError;
}

// The option letter that `letters` begins with. On Windows the arguments are UTF-8, where a
// letter may take up to four bytes; on POSIX they are in the locale's charset and shown a
// byte at a time, as getopt shows them.
std::string_view firstLetter(std::string_view letters) {
#if defined(_WIN32)
  const auto lead = static_cast<unsigned char>(letters[0]);
  return letters.substr(0, lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
#else
  return letters.substr(0, 1);
#endif
}

constexpr bool isHelpLetter(char letter) {
#if defined(_WIN32)
  return letter == 'h' || letter == '?';
#else
  return letter == 'h';
#endif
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

// `arguments` come after the program's name; each converts to a std::string_view.
template <typename Argument>
std::optional<int> answerArguments(std::span<const Argument> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") break;
#if defined(_WIN32)
    if (argument == "/?") return printed(help());
    if (argument.starts_with('/')) {
      return refused(translated("unrecognized option '%s'"), argument);
    }
#endif
    if (argument.size() < 2 || argument[0] != '-') continue;  // an operand, or "-"
    if (argument[1] == '-') return answerLongOption(argument);
    if (isHelpLetter(argument[1])) return printed(help());
    return refused(translated("invalid option -- '%s'"), firstLetter(argument.substr(1)));
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> answerOptions([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(_WIN32)
  // The C runtime's argv is in the ANSI code page: see utf8Arguments().
  const std::vector<std::string> arguments = utf8Arguments();
  return answerArguments(std::span<const std::string>(arguments));
#else
  const std::size_t count = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  return answerArguments(std::span<char* const>(argv + 1, count));
#endif
}

}  // namespace starsign
