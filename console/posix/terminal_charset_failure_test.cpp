// What happens when the C library cannot open a conversion or read the locale: iconv_open
// and newlocale are taken over here, for this test program only, to fail on demand; and
// operator new, to count allocations.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "console/console.h"
#include "console/posix/terminal_charset.h"
#include "tests/decoded.h"

namespace {

int iconvOpens = 0;
int iconvOpenFailure = 0;        // the errno to fail with, or 0 to open as usual
int iconvOpenFailuresLeft = -1;  // how many opens are to fail; -1 for all
int newlocaleFailure = 0;
int allocations = 0;

template <typename Function>
Function* next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  ++iconvOpens;
  if (iconvOpenFailure != 0 && iconvOpenFailuresLeft != 0) {
    if (iconvOpenFailuresLeft > 0) --iconvOpenFailuresLeft;
    errno = iconvOpenFailure;
    return reinterpret_cast<iconv_t>(-1);
  }
  return next<iconv_t(const char*, const char*)>("iconv_open")(to, from);
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

extern "C" locale_t newlocale(int mask, const char* name, locale_t base) {
  if (newlocaleFailure != 0) {
    errno = newlocaleFailure;
    return static_cast<locale_t>(nullptr);
  }
  return next<locale_t(int, const char*, locale_t)>("newlocale")(mask, name, base);
}

namespace starsign {
namespace {

class Failures : public ::testing::Test {
 protected:
  void TearDown() override {
    iconvOpenFailure = newlocaleFailure = 0;
    iconvOpenFailuresLeft = -1;
  }
};

// The error's text, or nothing when constructing gave none.
template <typename Action>
std::string errorOf(Action action) {
  try {
    action();
  } catch (const ConsoleError& error) {
    return error.what();
  }
  return "";
}

TEST_F(Failures, Utf8AndCp1251NeedNoConversionFromIconv) {
  iconvOpens = 0;
  iconvOpenFailure = EINVAL;  // as where no conversion module is installed
  for (const char* name : {"UTF-8", "utf8", "CP1251"}) {
    TerminalCharset charset(name);
    EXPECT_EQ(decoded(charset, charset.encode("21\xec\xe0\xf0\xf2")), "21\xec\xe0\xf0\xf2") << name;
  }
  EXPECT_EQ(iconvOpens, 0);
}

TEST_F(Failures, OncePreparedAUtf8KeyPressIsJudgedWithoutAllocating) {
  TerminalCharset utf8("UTF-8");
  utf8.prepareForKeyPresses();
  const int before = allocations;
  for (const char* bytes : {"a", "\xd0", "\xd0\xb0", "\xe2\x82", "\x1b[A", "\xd0\xb0\xd1"}) {
    utf8.endsInsideCharacter(bytes);
  }
  EXPECT_EQ(allocations, before);
}

TEST_F(Failures, ACharsetThatCannotBeOpenedEndsTheDialogueWithTheReason) {
  struct Case {
    int failure;
    const char* message;
  };
  for (const auto& [failure, message] :
       {Case{EINVAL, "cannot convert between CP1251 and the terminal's charset"},
        Case{EMFILE,
             "cannot convert between CP1251 and the terminal's charset: Too many open "
             "files"}}) {
    iconvOpenFailure = failure;
    EXPECT_EQ(errorOf([] { TerminalCharset charset("KOI8-R"); }), message);
  }
}

// glibc says EINVAL also when memory ran short loading the conversion: tried again.
TEST_F(Failures, AConversionThatFailsOnceIsTriedAgain) {
  iconvOpens = 0;
  iconvOpenFailure = EINVAL;
  iconvOpenFailuresLeft = 1;
  TerminalCharset charset("KOI8-R");
  EXPECT_EQ(decoded(charset, charset.encode("21\xec\xe0\xf0\xf2")), "21\xec\xe0\xf0\xf2");
  EXPECT_EQ(iconvOpens, 3);  // to the terminal twice, then from it
}

TEST_F(Failures, ALocaleThatCannotBeLoadedStillNamesItsCharset) {
  setenv("LC_ALL", "ru_RU.KOI8-R", 1);
  // Not installed, or installed but not loaded for want of memory: glibc says ENOENT.
  newlocaleFailure = ENOENT;
  EXPECT_EQ(TerminalCharset::nameFromLocale(), "KOI8-R");
  newlocaleFailure = EIO;
  EXPECT_EQ(errorOf([] { TerminalCharset::nameFromLocale(); }),
            "cannot read the locale's charset: Input/output error");
  unsetenv("LC_ALL");
}

TEST_F(Failures, ACallThatFindsNoMemoryEndsTheProgramAsAnAllocationWould) {
  setenv("LC_ALL", "ru_RU.KOI8-R", 1);
  newlocaleFailure = ENOMEM;
  EXPECT_EXIT(TerminalCharset::nameFromLocale(), ::testing::ExitedWithCode(1),
              "^starsign: memory exhausted\n$");
  newlocaleFailure = 0;
  iconvOpenFailure = ENOMEM;
  EXPECT_EXIT(TerminalCharset charset("KOI8-R"), ::testing::ExitedWithCode(1),
              "^starsign: memory exhausted\n$");
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace starsign
