// A Windows test helper that stands in for the command interpreter: given as ComSpec, it is
// what std::system and the C runtime's other ways of running a command start. It appends its
// command line, one per line, to the file that the variable COMMAND_LOG names, runs nothing
// and ends with status 0, so that a test sees every command the program had run.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char* log = std::getenv("COMMAND_LOG");
  if (log == nullptr) return 1;
  std::FILE* file = std::fopen(log, "a");
  if (file == nullptr) return 1;
  std::fprintf(file, "%s\n", GetCommandLineA());
  return std::fclose(file) == 0 ? 0 : 1;
}
