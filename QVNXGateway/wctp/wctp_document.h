#pragma once
// The WCTP request documents: the templates "WCTPSend.xml" (one page) and "WCTPQuery.xml" (a status
// query) with their placeholders filled in.
//
// Every value is XML-escaped before it goes in (the page text, the reply choices, the sender id, the
// security code, the PIN, the tracking number), so no value can end an attribute or add an element.
// The template is scanned once: a value is never searched for placeholders itself. Placeholders are
// case-sensitive; other "%%" texts stay as they are. Plain functions on values; safe on any thread.

#include <ctime>
#include <string>
#include <string_view>

#include "QVNXGateway/engine/queued_page.h"

// "&", "<", ">", '"' and "'" as the character references "&#x26;", "&#x3c;", "&#x3e;", "&#x22;" and
// "&#x27;"; control bytes that XML cannot carry (below 0x20 except tab, CR and LF) are dropped.
std::string XmlEscape(std::string_view text);

// The current time as the submit time stamp: UTC, "%Y-%m-%dT%H:%M:%S".
std::string WctpTimestamp(time_t now);

// What goes into "WCTPSend.xml".
struct WctpSendValues {
  bool AllowResponse = false;                     // "%%allowresponse%%": "true" / "false"
  std::string SenderId;                           // "%%UserID%%"
  std::string SecurityCode;                       // "%%Password%%"
  std::string Timestamp;                          // "%%timestamp%%"
  std::string Pin;                                // "%%pagerid%%"
  std::string Message;                            // "%%message%%"
  const ReplyChoiceList* ReplyChoices = nullptr;  // "%%responses%%"
};

// The page document. Without reply choices "%%responses%%" becomes nothing. With them the page goes as
// WCTP 1.3 carries a question: the template's "<wctp-Alphanumeric>...</wctp-Alphanumeric>" becomes
// "<wctp-MCR>", CR LF, "<wctp-MessageText>...</wctp-MessageText>", CR LF, per choice in order
// "<wctp-Choice>" choice "</wctp-Choice>" CR LF, and "</wctp-MCR>"; the template's own "%%responses%%"
// then become nothing. A template without that element gets the choice elements at "%%responses%%".
std::string BuildSendDocument(std::string_view templateText, const WctpSendValues& values);

// The status query document: "%%UserID%%", "%%pagerid%%" and "%%trackingnumber%%".
std::string BuildQueryDocument(std::string_view templateText, const std::string& senderId, const std::string& pin,
                               const std::string& trackingNumber);
