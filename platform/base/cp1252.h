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

// UTF-8 <-> UTF-16 for the wide strings of the console's interfaces (all Windows-1252 characters are in
// the basic plane). Surrogates and bytes that start no sequence become '?'.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Length of the UTF-8 sequence that starts with `lead` (1 for a byte that starts none, so that it is
// taken singly).
size_t Utf8SequenceLength(unsigned char lead);

}  // namespace qvnx::base
