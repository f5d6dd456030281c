#pragma once
// Readable forms of gateway messages, for the qvnx-mta tool: the envelope description that
// "qvnx-mta drop" reads, and what "list" and "dump" print. Both are UTF-8 text.
//
// Envelope description: "[section]" lines, "key = value" lines, "#" comment lines, blank lines.
//   [envelope]   the envelope put into MTS-OUT (class ENVELOPE.IPM unless given)
//   [content]    the message embedded as attachment 0 of the envelope (class IPM.NOTE unless given)
//   [recipient]  a recipient row of the message section above it ([envelope] or [content])
// Keys of [envelope] and [content]:
//   class = ...                      PR_MESSAGE_CLASS
//   subject = ...                    PR_SUBJECT (and PR_NORMALIZED_SUBJECT unless that is given)
//   body = ...                       PR_BODY
//   sender = Name <TYPE:address>     PR_SENDER_* and PR_SENT_REPRESENTING_* (name, address type,
//                                    address, search key, entry id)
//   originator = Name <TYPE:address> PR_ORIGINATOR_NAME, _ADDRTYPE, _ADDR, _ENTRYID
//   report = yes|no                  PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED
// Keys of [recipient]:
//   name = ...                       PR_DISPLAY_NAME
//   address = TYPE:address           PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_SEARCH_KEY, PR_ENTRYID
//   type = to|cc|bcc|<number>        PR_RECIPIENT_TYPE (to unless given)
// Any section also takes a property by name (PR_RESPONSIBILITY = no) or tag (0x66620003 = 2):
//   long: decimal or 0x-hex; boolean: yes/no/true/false/1/0; text; binary: hex digits; time:
//   "YYYY-MM-DD HH:MM:SS" (UTC); a multi-valued text property takes one value per line.
// Texts may hold the escapes \n, \r, \t and \\. Entry ids: an "EX" address gets a directory entry
// identifier (its legacyExchangeDN), any other a one-off entry identifier (entry_ids.h).

#include <string>
#include <string_view>

#include "platform/mapi/message_data.h"

namespace qvnx::mapi {

// False with `error` ("line N: what") when the description is not valid; nothing is built then.
bool ParseEnvelopeDescription(std::string_view text, MessageData& out, std::string& error);

// One line: id, class, sender, recipient count, subject (the embedded message's when the envelope
// has none).
std::string ListLine(std::string_view id, const MessageData& m);

// Every property, recipient and attachment (with embedded messages), indented; entry identifiers
// and search keys decoded where they are of a known layout.
std::string DumpMessage(std::string_view folder, std::string_view id, const MessageData& m);

}  // namespace qvnx::mapi
