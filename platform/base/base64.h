#pragma once
// Base64 (RFC 4648, with "=" padding, no line breaks), through OpenSSL's block coder.

#include <string>
#include <string_view>

namespace qvnx::base {

std::string Base64Encode(std::string_view bytes);

// The bytes of `text` (blanks and line ends around it ignored; a multiple of four characters, "" gives
// no bytes). False (and `out` untouched)
// for any other length or a character outside the alphabet.
[[nodiscard]] bool Base64Decode(std::string_view text, std::string& out);

}  // namespace qvnx::base
