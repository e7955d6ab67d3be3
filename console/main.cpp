// starsign: tells a person's star sign from a typed date such as "21март".
//
// Start-up prepares the console; then each cycle sets the colours, shows the title and the
// prompt, reads one token, prints its sign's text when it is a date key, and waits for a key.

#include <clocale>
#include <cstdlib>
#include <new>
#include <string_view>

#include "console/command_line.h"
#include "console/console.h"
#include "console/messages.h"
#include "console/out_of_memory.h"
#include "console/platform_console.h"
#include "signs/cp1251.h"
#include "signs/fixed_text.h"
#include "signs/sign_table.h"

namespace {

using starsign::cp1251;
using starsign::FixedText;

constexpr FixedText kTitleLine{
    cp1251<u8"                                                      Программа    Знаки Тарвела\n">};
constexpr FixedText kPromptLine{
    cp1251<u8"Введите пожалуйста дату и месяц сразу - пример 21март 21апрель и т.д. \n">};

static_assert(kTitleLine.text().size() == 81);
static_assert(kPromptLine.text().size() == 71);

}  // namespace

int main(int argc, char** argv) {
  starsign::prepareForMemoryExhaustion();
  try {
    starsign::chooseMessageLanguage();

    if (const auto status = starsign::answerOptions(argc, argv)) return *status;

    // Russian for the C runtime, as the program has always started. It is kept for that
    // alone: the console finds its charset in the environment, and the messages were chosen
    // above. Windows' runtime has the name (Russian_Russia.1251) and gives its errno reasons
    // in English in every locale. glibc and macOS have no locale of that name (glibc's
    // aliases have "russian"), so the call fails and changes nothing: LC_CTYPE and LC_MESSAGES
    // stay as the messages took them from the environment, the other categories "C". Only a
    // locale installed as "rus" would change anything: the language of the system's reasons.
    std::setlocale(LC_ALL, "rus");

    starsign::PlatformConsole console;
    console.clear();
    for (;;) {
      console.setColours();
      console.print(kTitleLine);
      console.print(kPromptLine);
      const auto token = console.readToken();
      if (!token) break;  // end of input
      if (const auto answer = starsign::findAnswer(*token)) console.print(*answer);
      console.waitForKey();
    }
    console.close();
  } catch (const starsign::ConsoleError& error) {
    // By now the console is gone and the terminal or console is as the program found it, so
    // the message shows in the user's own colours.
    const std::string_view separator = error.reason().empty() ? "" : ": ";
    starsign::printToStandardError(
        {"starsign: ", starsign::translated(error.failed()), separator, error.reason(), "\n"});
    return EXIT_FAILURE;
  } catch (const std::bad_alloc&) {
    // Where memory running out unwinds (console/out_of_memory.h); the catalog is read in
    // place, so the message needs no memory.
    starsign::printToStandardError({"starsign: ", starsign::translated("memory exhausted"), "\n"});
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
