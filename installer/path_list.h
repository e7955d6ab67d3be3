// A PATH value as text: entries parted by ';', a folder on it or off it. The rest of the
// value is kept as it was, character for character: other entries, empty ones, a ';' at the
// end and unexpanded %VARIABLES% alike, so that adding a folder and taking it off again
// gives back the text the user had.
#pragma once

#include <string>
#include <string_view>

namespace starsign {

// Whether two folder names name the same folder, as the file system compares them
// (on Windows without regard to case).
using SameName = bool (*)(std::wstring_view, std::wstring_view);

// Whether the entry names the folder; a '\' at the end of either does not count.
bool names_folder(std::wstring_view entry, std::wstring_view folder, SameName same);

// The value with the folder as its last entry, or the value unchanged when an entry names
// the folder already. A value that ends in ';' keeps that ending after the folder.
std::wstring with_folder(std::wstring_view path, std::wstring_view folder, SameName same);

// The value without the entries that name the folder, each taken off with one ';'.
std::wstring without_folder(std::wstring_view path, std::wstring_view folder, SameName same);

}  // namespace starsign
