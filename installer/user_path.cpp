// user_path.exe, run by the installer and the uninstaller: puts a folder on the current
// user's PATH or takes it off.
//   user_path.exe add FOLDER
//   user_path.exe remove FOLDER
// PATH is the value Path of HKEY_CURRENT_USER\Environment, read and written whole, however
// long, and kept of its type: REG_EXPAND_SZ (as Windows writes it) or REG_SZ, its %VARIABLES%
// unexpanded. An absent value is written as REG_EXPAND_SZ; a value left empty is deleted.
// After a change every top-level window is told, so that Explorer hands the new PATH to the
// consoles started after it. Exit status 0 when PATH is as asked, 1 when it could not be read
// or written (PATH is then unchanged), 2 for a command line it does not take.

#include <windows.h>

#include <string>
#include <string_view>

#include "installer/path_list.h"

namespace starsign {
namespace {

constexpr const wchar_t* kEnvironmentKey = L"Environment";
constexpr const wchar_t* kPathValue = L"Path";

bool same_folder_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

class RegistryKey {
 public:
  RegistryKey() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kEnvironmentKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

struct PathValue {
  DWORD type = REG_EXPAND_SZ;
  std::wstring text;
};

// The value as stored, without the final NULs; false when it cannot be read or is no text.
bool read_path(HKEY key, PathValue& value) {
  for (;;) {
    DWORD type = 0;
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(key, kPathValue, nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, kPathValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                              &bytes);
    if (status == ERROR_MORE_DATA) continue;  // it grew between the two calls
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    value = {type, std::move(text)};
    return true;
  }
}

bool write_path(HKEY key, const PathValue& value) {
  if (value.text.empty()) {
    const LSTATUS status = RegDeleteValueW(key, kPathValue);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  const auto bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, kPathValue, 0, value.type,
                        reinterpret_cast<const BYTE*>(value.text.c_str()), bytes) == ERROR_SUCCESS;
}

void tell_windows_environment_changed() {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                      reinterpret_cast<LPARAM>(kEnvironmentKey), SMTO_ABORTIFHUNG, 5000, &ignored);
}

int run(std::wstring_view command, std::wstring_view folder) {
  const bool add = command == L"add";
  if ((!add && command != L"remove") || folder.empty()) return 2;
  const RegistryKey key;
  PathValue value;
  if (key.get() == nullptr || !read_path(key.get(), value)) return 1;
  std::wstring changed = add ? with_folder(value.text, folder, same_folder_name)
                             : without_folder(value.text, folder, same_folder_name);
  if (changed == value.text) return 0;
  value.text = std::move(changed);
  if (!write_path(key.get(), value)) return 1;
  tell_windows_environment_changed();
  return 0;
}

}  // namespace
}  // namespace starsign

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  return starsign::run(argv[1], argv[2]);
}
