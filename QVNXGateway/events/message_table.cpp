// The message table of the connector program.
//
// The service's own block is below. Each engine keeps its texts in its own file beside this one:
//   messages_modem.inc  1002-1009  (0xC00003EA-0xC00003F1)   modem pool
//   messages_tap.inc    1010-1022  (0xC00003F2-0xC00003FE)   TAP and DTMF engine
//   messages_wctp.inc   2000-2026  (0xC00007D0-0xC00007EA)   WCTP engine
//   messages_snpp.inc   3000-3010  (0xC0000BB8-0xC0000BC2)   SNPP engine
//   messages_smpp.inc   4000-4013  (0xC0000FA0-0xC0000FAD)   SMPP engine
//   messages_smtp.inc   5000       (0xC0001388)              SMTP engine
//
// Row format of a .inc file: one row per message, nothing else but comments:
//   MESSAGE_TEXT(0xC00007D0, "The text with %1 and %2 insertion places.")
// The first argument is the full message identifier (severity bits included: 0xC... error,
// 0x4... informational); the second a C string literal in Windows-1252 (write other bytes as "\xE9"),
// without a line end (each row gets CR LF appended). Insertion places are %1..%99; "%%" is a percent
// sign, "%n" a line break. Identifiers must be unique across the whole table (a test checks it).

#include "QVNXGateway/events/message_table.h"

#include <mutex>

using qvnx::eventlog::MessageText;

namespace {

#define MESSAGE_TEXT(id, text) MessageText{id, text "\r\n"},

const MessageText kMessageTable[] = {
    // The service's own events.
    MESSAGE_TEXT(0xC00003E9, "%1")
    MESSAGE_TEXT(0x40000409, "The %1 service version %2 is starting.")
    MESSAGE_TEXT(0x4000040A, "The %1 service started successfully.")
    MESSAGE_TEXT(0x4000040B, "The %1 service is stopping.")
    MESSAGE_TEXT(0x4000040C, "The %1 service stopped successfully.")
    MESSAGE_TEXT(0x4000040D, "The %1 service is still running.")
    MESSAGE_TEXT(0x4000040E, "The %1 service has detected text message requests in its queue.")

#include "messages_modem.inc"
#include "messages_tap.inc"
#include "messages_wctp.inc"
#include "messages_snpp.inc"
#include "messages_smpp.inc"
#include "messages_smtp.inc"
};

#undef MESSAGE_TEXT

}  // namespace

std::span<const MessageText> GatewayMessageTable() { return kMessageTable; }

void RegisterGatewayMessageTable() {
  static std::once_flag once;
  std::call_once(once, [] { qvnx::eventlog::RegisterMessageTable(kMessageTable); });
}
