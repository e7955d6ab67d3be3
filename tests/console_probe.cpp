// A Windows test helper: runs a program in its own console and tells how the program left
// the console's code pages and text attribute, and the attribute of the screen buffer's last
// cell, which only a paint of the whole buffer reaches.
//
//   console_probe WAY PROGRAM [ARGUMENT...]
//
// Before the program starts, the console is put in a state that neither Windows' defaults
// nor the program would choose (code pages 850 and 852, yellow on blue), so that only a
// program that gives back what it found leaves it so. WAY is how the program is to end:
//   typed        standard input and output are the console; the user ends it
//   no-input     standard input is a pipe nobody writes to, so the input ends at once
//   broken-pipe  standard output is a pipe nobody reads, so its first write fails
//   unreadable   standard input is the writing end of a pipe, so its first read fails
// Afterwards one line is printed:
//   after: input 850 output 852 attribute 1E last cell B4 exit 0.
// (the full stop tells a reader of the screen that the line is whole).
// The probe itself takes no notice of Ctrl+C and Ctrl+Break, so that it outlives the program.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr UINT kFoundInputCodePage = 850;
constexpr UINT kFoundOutputCodePage = 852;
constexpr WORD kFoundAttribute = 0x1E;  // yellow on blue

BOOL WINAPI outliveTheProgram(DWORD) {
  return TRUE;
}

// The console's own input and output, whatever the probe's standard handles are, opened so
// that the program inherits them.
HANDLE openConsole(const char* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

WORD attributeOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  return info.wAttributes;
}

WORD lastCellAttributeOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  WORD attribute = 0;
  DWORD read = 0;
  const COORD lastCell{static_cast<SHORT>(info.dwSize.X - 1),
                       static_cast<SHORT>(info.dwSize.Y - 1)};
  ReadConsoleOutputAttribute(output, &attribute, 1, lastCell, &read);
  return attribute;
}

// The command line Windows programs expect: each argument quoted (no test argument holds a
// quote or ends in a backslash).
std::string commandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) line += std::string(i ? " " : "") + '"' + argv[i] + '"';
  return line;
}

// Both ends of a new pipe; the program inherits only the end it is given.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

HANDLE inherited(HANDLE end) {
  SetHandleInformation(end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return end;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: console_probe typed|no-input|broken-pipe|unreadable PROGRAM...\n", stderr);
    return 2;
  }
  const std::string_view way = argv[1];
  SetConsoleCtrlHandler(outliveTheProgram, TRUE);
  SetConsoleCP(kFoundInputCodePage);
  SetConsoleOutputCP(kFoundOutputCodePage);
  const HANDLE consoleInput = openConsole("CONIN$");
  const HANDLE consoleOutput = openConsole("CONOUT$");
  SetConsoleTextAttribute(consoleOutput, kFoundAttribute);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = consoleInput;
  startup.hStdOutput = consoleOutput;
  startup.hStdError = consoleOutput;
  Pipe pipe;
  CreatePipe(&pipe.read, &pipe.write, nullptr, 0);
  if (way == "broken-pipe") {
    CloseHandle(pipe.read);
    startup.hStdOutput = inherited(pipe.write);
  } else if (way == "unreadable") {
    startup.hStdInput = inherited(pipe.write);
  } else if (way == "no-input") {
    startup.hStdInput = inherited(pipe.read);
  }

  std::string line = commandLine(argc - 2, argv + 2);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "console_probe: cannot start %s: error %lu\n", argv[2], GetLastError());
    return 2;
  }
  CloseHandle(pipe.write);

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  std::printf("after: input %u output %u attribute %02X last cell %02X exit %lX.\n", GetConsoleCP(),
              GetConsoleOutputCP(), attributeOf(consoleOutput), lastCellAttributeOf(consoleOutput),
              status);
  return 0;
}
