#pragma once
// Setting one key of a settings (INI) file's text, as the platform's profile
// writer lays it out: used where the program must write a file through a
// handle it holds instead of by name. Portable, so host tests reach it.
#include <string>
#include <string_view>

namespace psp {

// bytes: the whole file. A file that starts with the UTF-16LE byte order
// mark is edited in UTF-16LE, any other as 8-bit text. In the first section
// named `section` (letter case ignored), the first line whose key is `key`
// gets the value `value`; without such a line one is added at the end of
// the section, and without the section, the section and the key are added
// at the end of the file. Lines end in "\r\n" where added. Returns the new
// file's bytes; the rest of the text is left as it was.
std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace psp
