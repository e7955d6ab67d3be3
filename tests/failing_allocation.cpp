// Preloaded into the program (LD_PRELOAD), this makes allocations fail as exhausted memory
// would, so that a test can try every allocation the program makes in turn:
//
//   FAILING_ALLOCATION=N        the Nth allocation from main's start on returns null (ENOMEM)
//   FAILING_ALLOCATIONS_FROM=N  so do the Nth and every one after it: memory gone for good
//   FAILING_ALLOCATION_COUNT=F  file F receives how many allocations main made, once it returns
//
// Only main's allocations count: the loader's and the runtime's before main are the same in
// every run and are not the program's to survive. operator new reaches malloc, so it fails
// too, and throws std::bad_alloc. Once memory is gone for good there is none for an
// exception either: the C++ runtime then ends the program with std::terminate, as it does
// where its reserve for exceptions could not be had at start (a low ulimit -v).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

bool counting = false;
unsigned long allocations = 0;
unsigned long failing = 0;  // 0: none fails
bool failingFromThenOn = false;
Main programMain = nullptr;

bool memoryIsGone() {
  return counting && failingFromThenOn && allocations >= failing;
}

// Counts one allocation; true when it is one to fail.
bool failsNow() {
  if (!counting) return false;
  ++allocations;
  const bool fails =
      failing != 0 && (allocations == failing || (failingFromThenOn && allocations > failing));
  if (!fails) return false;
  errno = ENOMEM;
  return true;
}

unsigned long numberFrom(const char* text) {
  unsigned long number = 0;
  if (text != nullptr) std::from_chars(text, text + std::string_view(text).size(), number);
  return number;
}

// Written with write(2) alone: nothing here may allocate.
void reportCount() {
  const char* path = std::getenv("FAILING_ALLOCATION_COUNT");
  if (path == nullptr) return;
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, allocations).ptr;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // A short count on a fresh file: a failure shows as a count the test cannot read.
  [[maybe_unused]] const ssize_t written =
      write(fd, digits, static_cast<std::size_t>(end - digits));
  close(fd);
}

int countingMain(int argc, char** argv, char** envp) {
  failing = numberFrom(std::getenv("FAILING_ALLOCATION"));
  if (const unsigned long from = numberFrom(std::getenv("FAILING_ALLOCATIONS_FROM"))) {
    failing = from;
    failingFromThenOn = true;
  }
  counting = true;
  const int status = programMain(argc, argv, envp);
  counting = false;
  reportCount();
  return status;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return failsNow() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return failsNow() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* old, std::size_t size) {
  return failsNow() ? nullptr : __libc_realloc(old, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return failsNow() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  void* memory = memalign(alignment, size);
  if (memory == nullptr) return ENOMEM;
  *result = memory;
  return 0;
}

void* __cxa_allocate_exception(std::size_t size) noexcept {
  if (memoryIsGone()) std::terminate();
  using Allocate = void* (*)(std::size_t) noexcept;
  static const auto allocate = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, __func__));
  return allocate(size);
}

// The C runtime calls this before main; it is taken over to learn where main starts.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  programMain = main;
  const auto start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(countingMain, argc, argv, init, fini, rtldFini, stackEnd);
}

}  // extern "C"
