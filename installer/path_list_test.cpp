#include "installer/path_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace starsign {
namespace {

// Windows compares folder names without regard to case; ASCII stands for it here.
bool same_ignoring_ascii_case(std::wstring_view a, std::wstring_view b) {
  const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

const std::wstring kFolder = L"C:\\Users\\Иван\\AppData\\Local\\Programs\\starsign";

// Entries that start or end like the folder's name but name other folders.
const std::wstring kNearNames = kFolder + L"\\bin;" + kFolder + L"2;" +
                                L"C:\\Users\\Иван\\AppData\\Local\\Programs\\starsig;" +
                                L"D:\\Users\\Иван\\AppData\\Local\\Programs\\starsign";

// About 4,000 characters, as a user's PATH grows: other programs' folders, one unexpanded.
std::wstring long_path() {
  std::wstring path = L"%USERPROFILE%\\bin;" + kNearNames;
  for (int i = 0; path.size() < 4000; ++i)
    path += L";C:\\Tools\\tool" + std::to_wstring(i) + L"\\bin";
  return path;
}

std::wstring with_ours(std::wstring_view path) {
  return with_folder(path, kFolder, same_ignoring_ascii_case);
}
std::wstring without_ours(std::wstring_view path) {
  return without_folder(path, kFolder, same_ignoring_ascii_case);
}

// The start of a PATH for a failure's trace, its wide characters cut down to bytes.
std::string traceOf(std::wstring_view path) {
  std::string trace;
  for (const wchar_t character : path.substr(0, 40)) trace += static_cast<char>(character);
  return trace;
}

TEST(PathList, AddingTheFolderAndTakingItOffGivesBackTheSameText) {
  const std::vector<std::wstring> paths = {
      L"", L";", L"C:\\a", L"C:\\a;", L"C:\\a;;C:\\b", L";C:\\a", kNearNames, long_path()};
  for (const std::wstring& path : paths) {
    SCOPED_TRACE(traceOf(path));
    const std::wstring added = with_ours(path);
    EXPECT_NE(added, path);
    EXPECT_EQ(without_ours(added), path);
  }
}

TEST(PathList, TheFolderGoesLastOnce) {
  EXPECT_EQ(with_ours(L""), kFolder);
  EXPECT_EQ(with_ours(L"C:\\a"), L"C:\\a;" + kFolder);
  EXPECT_EQ(with_ours(L"C:\\a;"), L"C:\\a;" + kFolder + L";");
  EXPECT_EQ(with_ours(kNearNames), kNearNames + L";" + kFolder);
  // Installing again leaves a PATH that has the folder as it is, however it is written there.
  const std::vector<std::wstring> installed = {
      L"C:\\a;" + kFolder + L";C:\\b",
      L"C:\\A;C:\\USERS\\Иван\\APPDATA\\LOCAL\\PROGRAMS\\STARSIGN\\"};
  for (const std::wstring& path : installed) {
    EXPECT_EQ(with_ours(path), path);
  }
}

TEST(PathList, EveryEntryOfTheFolderGoesWithOneSeparator) {
  const std::wstring rest = long_path();
  const std::wstring& ours = kFolder;
  struct Case {
    std::wstring path;
    std::wstring left;
  };
  const std::vector<Case> cases = {
      {ours, L""},
      {ours + L";" + rest, rest},
      {L"C:\\a;" + ours + L";" + rest, L"C:\\a;" + rest},
      {rest + L";" + ours, rest},
      {rest + L";" + ours + L";", rest + L";"},
      {ours + L";" + ours, L""},
      {ours + L";C:\\a;" + ours + L";C:\\b;" + ours, L"C:\\a;C:\\b"},
      {L"C:\\a;;" + ours + L";;C:\\b", L"C:\\a;;;C:\\b"},
      // Written as a user might: another case, a '\' at the end.
      {L"C:\\a;C:\\USERS\\Иван\\AppData\\Local\\PROGRAMS\\StarSign\\;C:\\b", L"C:\\a;C:\\b"},
      {L"C:\\a;" + ours + L"\\\\", L"C:\\a"},
      {kNearNames, kNearNames},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(traceOf(c.left));
    EXPECT_EQ(without_ours(c.path), c.left);
  }
}

}  // namespace
}  // namespace starsign
