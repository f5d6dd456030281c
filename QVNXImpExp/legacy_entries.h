#pragma once
// Readers of the first access entry of a device for Pagers.dat: the SNPP and WCTP entries (the TAP and
// DTMF entries are read by common/device/access_entry.h). Fields are split at ":" with GetNextToken;
// the first must be the protocol word in any case. Numbers are read as decimal (empty gives 0); an
// empty last field keeps the caller's default maximum length.

#include <cstdint>
#include <string>
#include <string_view>

struct SnppEntryFields {
  std::string Host;
  int32_t Port = 0;
  bool Tls = false;
  int32_t MessagesPerConnection = 0;
  std::string User;
  std::string Password;
};

struct WctpEntryFields {
  std::string Host;
  int32_t Port = 0;
  std::string Path;  // as stored in the entry
  bool Tls = false;
  std::string User;
  std::string Password;
};

// "SNPP:" host : port : TLS ("1") : messages per connection : user : password : maximum length.
bool ParseSnppEntry(std::string_view entry, SnppEntryFields& out, int32_t& maxLength);
// "WCTP:" host : port : path : TLS ("1") : user : password : maximum length.
bool ParseWctpEntry(std::string_view entry, WctpEntryFields& out, int32_t& maxLength);
