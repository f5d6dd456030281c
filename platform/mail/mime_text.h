#pragma once
// MIME text encodings for outgoing mail. Inputs are UTF-8 unless said otherwise.

#include <string>
#include <string_view>

namespace qvnx::mail {

// True when every byte is printable ASCII or a blank/tab.
bool IsPlainAscii(std::string_view text);

// A header value: CR, LF and other control bytes become blanks; plain ASCII stays as it is, other
// text becomes RFC 2047 "=?UTF-8?B?...?=" words (each at most 75 characters, never splitting a UTF-8
// character) joined by folding white space. `used` is the length of the header name and ": " that
// precede it on the first line.
std::string EncodeHeaderText(std::string_view utf8, size_t used);

// A display name for an address header: plain ASCII as a quoted string (with \" and \\ escaped),
// other text as encoded words; empty stays empty.
std::string EncodeDisplayName(std::string_view utf8);

// CR LF, lone LF and lone CR all become CR LF.
std::string NormalizeLineEnds(std::string_view text);

// Quoted-printable of a text with CR LF line ends (RFC 2045): lines of at most 76 characters with
// soft breaks, "=" and bytes outside printable ASCII as =XX, a blank or tab before a line end encoded.
std::string QuotedPrintable(std::string_view crlf_text);

}  // namespace qvnx::mail
