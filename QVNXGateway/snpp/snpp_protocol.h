#pragma once
// The texts of the SNPP engine's protocol: its access entry, the server's reply lines, the claim id a
// two-way page is accepted under, the reply text of a status line, and the clean form of a command
// argument. Plain functions on values; nothing is thrown; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

// An "SNPP:" access entry: "SNPP:" host ":" port ":" TLS ":" pages per connection ":" user ":"
// password ":" maximum page length (device::snpp_field). Fields that are empty or missing keep these
// defaults (the layout's initial values).
struct SnppEntry {
  std::string Host;
  int32_t Port = 444;
  bool Tls = false;                 // the field is exactly "1"
  int32_t PagesPerConnection = 1;   // -1: no limit (the field gave 0 or less)
  std::string User;                 // empty: no login
  std::string Password;
  int32_t MaxCharacters = -1;       // -1: the call's maximum page length (the field gave 0 or less)
};

// Reads the entry with device::ReadEntry (EntrySplit::kPlain). When the first field is not "SNPP" (any
// case), nothing else is read and every default stays.
SnppEntry ParseSnppEntry(std::string_view entry);

// A server reply: its three-digit code and its text. Code -2 is no reply at all.
inline constexpr int32_t kNoReply = -2;
inline constexpr const char* kNoReplyText = "No Response was Received";

struct SnppReply {
  int32_t Code = kNoReply;
  std::string Text = kNoReplyText;
};

// One reply as read (normally a line with its CR LF): shorter than 7 characters is no reply; otherwise
// the code is the decimal value of the first three characters and the text runs from the fifth
// character, less the last two (the CR LF).
SnppReply ParseReplyLine(std::string_view line);

// A command is refused when the reply is missing or its code lies in 400..599.
bool IsRefused(int32_t code);
// A refusal in 400..499 also ends the connection (the next attempt reconnects); 5xx leaves it open.
bool EndsConnection(int32_t code);

// The claim id in the text of a 960 reply to SEND: the leading run of blanks and digits (the message
// tag and pass code), without one leading and one trailing blank.
std::string ClaimIdOf(std::string_view replyText);

// The text after the first blank, when text follows that blank; otherwise the text unchanged.
std::string AfterFirstWord(std::string_view text);

// A command argument as it may go on the wire: bytes below 0x20 and DEL dropped, so that no argument
// can end its command line or start another.
std::string CleanArgument(std::string_view argument);
