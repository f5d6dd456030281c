#pragma once
// Reading a WCTP server's response body as XML (libxml2): the few attributes and the one element the
// engine needs, wherever the server puts them, however it quotes or spaces them, with character data
// in CDATA sections read as text.
//
// The parser never touches the network and loads no DTD; a body whose DOCTYPE declares anything of its
// own (entities among them) is not taken as a response. Values are given as text of the program
// (UTF-8 converted to the single-byte code page). Plain functions on values; safe on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the engine reads of one response.
struct WctpResponse {
  // Whether the body is a WCTP response at all: well-formed XML whose root element is wctp-Operation.
  // When it is not, every field below is empty.
  bool IsWctp = false;
  // The first value of each attribute on any element, in document order.
  std::optional<std::string> SuccessCode;
  std::optional<std::string> ErrorCode;
  std::optional<std::string> ErrorText;
  std::optional<std::string> TrackingNumber;
  // Whether an element carries type="DELIVERED" (exactly that case).
  bool Delivered = false;
  // The text of the first wctp-Alphanumeric element (character data and CDATA sections, references
  // resolved), without white space at either end.
  std::optional<std::string> Alphanumeric;
};

WctpResponse ReadWctpResponse(std::string_view body);

// The result code of a page request: the successCode (`lastText` becomes "None"); else the errorCode
// (`lastText` becomes the errorText, or "None" without one); else 0 (`lastText` unchanged). Codes are
// read as decimal numbers the way atoi reads them.
int32_t ReadSubmitResult(const WctpResponse& response, std::string& lastText);

// The event of a result code: 0 for an accepted page (200, 219); 2022 for 0 (no code); 300-304,
// 400-410 and 500-504 their own events; any other code 2021.
uint32_t WctpResultEvent(int32_t resultCode);

// The answer to a status query: delivered when an element says type="DELIVERED"; a wctp-Alphanumeric
// element is the device's reply, and then it counts as delivered too.
struct WctpQueryStatus {
  int Delivered = 0;
  int Replied = 0;
  std::string ReplyText;
};
WctpQueryStatus ReadQueryStatus(const WctpResponse& response);
