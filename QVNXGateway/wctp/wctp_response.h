#pragma once
// Reading a WCTP server's response: a text scan for a few attributes and one element, as the engine
// needs them (no DOM: the responses of real servers vary, and only these markers count).
//
// The scans work on the body as received (UTF-8); what the engine keeps of a value goes through
// XmlText, which resolves the character references and entities of XML and converts the text to the
// program's single-byte code page. Plain functions on values; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

// The text after the first `opening` (an attribute name, "=" and a double quote, such as
// `successCode="`) up to the next double quote, possibly empty. False when the opening or the closing
// quote is missing.
bool GetAttributeValue(std::string_view response, std::string_view opening, std::string& value);

// The text after the first `opening` (such as "<wctp-Alphanumeric>") up to the next "</wctp-", without
// the blanks at its start and then without line ends, blanks and line ends (in that order) at its end.
// False when either is missing.
bool GetElementText(std::string_view response, std::string_view opening, std::string& text);

// A scanned value as text of the program: "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" and "&#N;" /
// "&#xN;" resolved (anything else kept as it is), then UTF-8 to Windows-1252.
std::string XmlText(std::string_view scanned);

// The result of a page request: the successCode (`lastText` becomes "None"); else the errorCode
// (`lastText` becomes the errorText, or "None" without one); else 0 (`lastText` unchanged). Codes are
// read as decimal numbers the way atoi reads them.
int32_t ReadSubmitResult(std::string_view response, std::string& lastText);

// The event of a result code: 0 for an accepted page (200, 219); 2022 for 0 (no code); 300-304,
// 400-410 and 500-504 their own events; any other code 2021.
uint32_t WctpResultEvent(int32_t resultCode);

// The answer to a status query: delivered when it holds `type="DELIVERED"`; a wctp-Alphanumeric
// element is the device's reply (without line ends at its start), and then it counts as delivered too.
struct WctpQueryStatus {
  int Delivered = 0;
  int Replied = 0;
  std::string ReplyText;
};
WctpQueryStatus ReadQueryStatus(std::string_view response);
