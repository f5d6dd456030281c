#pragma once
// The settings of an "SMPP:" access entry, as the SMPP engine reads them:
//
//   SMPP : host[~destination prefix] : port : system id : password : system type
//        : source address[~source TON[~source NPI[~dest TON[~dest NPI[~bind TON]]]]] : maximum length
//
// System id, password and system type each hold one value for both binds, or "TX value~RX value".
// Plain function on values; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

struct SmppSettings {
  std::string Host;               // both connections' remote host (without the destination prefix)
  std::string DestinationPrefix;  // put in front of every destination address
  int32_t Port = 2000;
  // The whole fields, for events (the password field is never shown unmasked).
  std::string SystemIdField;
  std::string PasswordField;
  std::string SystemTypeField = "PC";
  // Per bind.
  std::string TxSystemId, RxSystemId;
  std::string TxPassword, RxPassword;
  std::string TxSystemType = "PC", RxSystemType = "PC";
  std::string SourceAddress = "1234";
  int32_t SourceTon = 1;
  int32_t SourceNpi = 1;
  int32_t DestTon = 1;
  int32_t DestNpi = 1;
  int32_t BindTon = 1;
  int32_t MaxLength = -1;  // -1: none (the call's maximum page length applies)
};

// Reads `entry`. An entry whose first field is not "SMPP" (any case) is not read: every default stands.
// Otherwise fields 4 to 7 replace their defaults with whatever the entry holds, even an empty text; an
// empty port keeps 2000; a maximum length below 1 means none. Numbers read as atoi does (a non-number
// is 0).
SmppSettings ParseSmppEntry(std::string_view entry);
