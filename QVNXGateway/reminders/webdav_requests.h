#pragma once
// The WebDAV requests of the calendar reminders: the calendar SEARCH and the out-of-office PROPFIND to
// a user's Exchange server, their paths and bodies, and one synchronous exchange over platform/http.
//
// Outside values are made safe where they enter: the mailbox alias is percent-encoded as one path
// segment (so the path, the SQL scope string and the XML body can hold nothing but unreserved bytes),
// and the SQL string and the XML text are escaped all the same; the server must be a host name
// (IsMailboxHostName). Credentials go out by Basic authentication only over HTTPS, unless the
// configured scheme is plain HTTP. Nothing here traces or logs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXGateway/reminders/reminder_time.h"

// Where and as whom the requests go (the manager's settings).
struct WebDavAccess {
  std::string Account;
  std::string Password;  // a secret: never traced
  bool Secure = true;    // https (certificate checked) or http
  uint16_t Port = 443;
};

// "http" or "https", and ":port" when the port is not the scheme's own.
std::string WebDavOrigin(const WebDavAccess& access, std::string_view server);

// Whether a mailbox server name may be used: a host name (letters, digits, "-", dots) or an IPv4
// address literal.
bool IsMailboxHostName(std::string_view server);
// Whether a mailbox alias may be used: not empty, not "." or "..", no control bytes.
bool IsMailboxAlias(std::string_view alias);

// "Exchange/<alias>/Calendar" and "Exchange/<alias>/NON_IPM_SUBTREE", the alias percent-encoded (its
// UTF-8 bytes).
std::string CalendarPath(std::string_view alias);
std::string NonIpmSubtreePath(std::string_view alias);

// The calendar search: appointments with a reminder offset above 0 starting after the window's start
// and ending before its end, in ascending order of start, over the calendar at `path` on `server`.
std::string BuildCalendarSearchBody(const WebDavAccess& access, std::string_view server, std::string_view path,
                                    const TimeWindow& window);
// The out-of-office property request.
std::string BuildAbsenceBody();

// One request and its whole answer. `error` is 0 or the HTTP layer's error code (the WinHTTP
// numbering); `status` is 0 when no answer was read. The body is the bytes as received (the XML parser
// reads its encoding).
struct WebDavReply {
  uint32_t Error = 0;
  int32_t Status = 0;
  std::string Body;
};
WebDavReply SendWebDavRequest(const WebDavAccess& access, std::string_view server, std::string_view method,
                              std::string_view path, std::vector<std::string> headers, std::string body);
