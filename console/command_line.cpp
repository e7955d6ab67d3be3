#include "console/command_line.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/version.h"
#include "signs/cp1251.h"

namespace starsign {
namespace {

constexpr std::string_view kHelp = cp1251<
    u8"Использование: starsign [--help | --version]\n"
    u8"Называет знак зодиака по дате, набранной по-русски, например 21март.\n"
    u8"\n"
    u8"Без ключей программа ведёт диалог: в каждом цикле показывает заголовок и\n"
    u8"приглашение, читает одно слово, отвечает знаком, если слово - дата (день\n"
    u8"без ведущего нуля и сразу месяц в именительном падеже), и ждёт нажатия\n"
    u8"клавиши. Диалог идёт, пока не кончится ввод (Ctrl+D в пустой строке,\n"
    u8"в Windows - Ctrl+Z и Enter) или пока его не прервут (Ctrl+C).\n"
    u8"\n"
    u8"      --help     показать эту справку и выйти\n"
    u8"      --version  показать версию и выйти\n"
    u8"\n"
    u8"Остальные аргументы не учитываются. Подробнее: man starsign\n">;

constexpr std::string_view kLicence = cp1251<
    u8"Copyright (C) 2026 The starsign authors\n"
    u8"Лицензия MIT: <https://opensource.org/licenses/MIT>\n"
    u8"Это свободная программа: её можно изменять и распространять.\n"
    u8"Нет никаких гарантий в пределах, допустимых законом.\n">;

bool isHelp(std::string_view argument) {
#if defined(_WIN32)
  if (argument == "/?") return true;
#endif
  return argument == "--help";
}

int printed(std::string_view text) {
  printWithoutConsole(text);
  return EXIT_SUCCESS;
}

}  // namespace

std::optional<int> answerOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (isHelp(argument)) return printed(kHelp);
    if (argument == "--version") {
      return printed("starsign " + std::string(kVersion) + "\n" + std::string(kLicence));
    }
  }
  return std::nullopt;
}

}  // namespace starsign
