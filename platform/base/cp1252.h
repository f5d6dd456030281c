#pragma once
// Conversion between the programs' single-byte Windows-1252 texts and UTF-8 at the edges
// (LDAP, RPC, HTTP, XML, Qt). The one place where code pages are converted.

#include <string>
#include <string_view>

namespace qvnx::base {

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string AnsiToUtf8(std::string_view ansi);

// Characters without a Windows-1252 byte become '?' (as Windows' best-fit-less conversion does);
// invalid UTF-8 sequences become '?' as well.
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace qvnx::base
