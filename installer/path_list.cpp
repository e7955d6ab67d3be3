// PATH split at each ';' into its entries, empty ones included, and joined again with one
// ';' between entries: what is not touched comes back as it was.

#include "installer/path_list.h"

#include <algorithm>
#include <vector>

namespace starsign {
namespace {

constexpr wchar_t kSeparator = L';';

std::vector<std::wstring_view> entries(std::wstring_view path) {
  std::vector<std::wstring_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(kSeparator, start);
    if (end == std::wstring_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

std::wstring joined(const std::vector<std::wstring_view>& parts) {
  std::wstring path;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += kSeparator;
    path += parts[i];
  }
  return path;
}

std::wstring_view without_final_backslashes(std::wstring_view name) {
  while (name.ends_with(L'\\')) name.remove_suffix(1);
  return name;
}

}  // namespace

bool names_folder(std::wstring_view entry, std::wstring_view folder, SameName same) {
  return same(without_final_backslashes(entry), without_final_backslashes(folder));
}

std::wstring with_folder(std::wstring_view path, std::wstring_view folder, SameName same) {
  if (path.empty()) return std::wstring(folder);
  std::vector<std::wstring_view> parts = entries(path);
  const auto names_it = [&](std::wstring_view entry) { return names_folder(entry, folder, same); };
  if (std::ranges::any_of(parts, names_it)) return std::wstring(path);
  // After the last entry, or before the empty one that a final ';' leaves.
  const auto place = parts.back().empty() ? parts.end() - 1 : parts.end();
  parts.insert(place, folder);
  return joined(parts);
}

std::wstring without_folder(std::wstring_view path, std::wstring_view folder, SameName same) {
  std::vector<std::wstring_view> parts = entries(path);
  std::erase_if(parts, [&](std::wstring_view entry) { return names_folder(entry, folder, same); });
  return joined(parts);
}

}  // namespace starsign
