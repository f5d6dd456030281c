/*
 * Builds the mailbox paths and the two WebDAV request bodies, and carries out one HTTP exchange
 * with the mail server. The path and body builders do not check their input, so IsMailboxAlias and
 * IsMailboxHostName have to be applied before them. A path built here has no leading slash; joined
 * to WebDavOrigin it becomes the scope of the calendar search. No state is kept between calls, and
 * SendWebDavRequest opens a connection of its own each time.
 */
#include "QVNXGateway/reminders/webdav_requests.h"

#include "platform/base/cp1252.h"
#include "platform/http/http.h"
#include "platform/net/tcp_socket.h"

namespace {

// The namespace of Exchange's own WebDAV properties (oof-state).
constexpr const char* kExchangeNamespace = "http://schemas.microsoft.com/exchange/";

// The alias is converted to UTF-8 before it is percent-encoded, so a Windows-1252 byte E9 goes out
// as the two bytes C3 A9 in encoded form. The folder is appended unencoded and must already be fit
// for a URL.
std::string MailboxPath(std::string_view alias, std::string_view folder) {
  return "Exchange/" + qvnx::http::PercentEncode(qvnx::base::AnsiToUtf8(alias)) + "/" + std::string(folder);
}

// XML text and SQL string escaping (& < > " ' as entities; ' doubled).
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Must run before XmlEscape. O'Hara becomes O''Hara and then O&apos;&apos;Hara, which the server's
// XML parser turns back into the doubled quote that SQL needs. In the reverse order no quote would
// be left to double, and the decoded one would end the SQL string.
std::string SqlQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace

std::string WebDavOrigin(const WebDavAccess& access, std::string_view server) {
  std::string origin = access.Secure ? "https://" : "http://";
  origin += server;
  // The port is compared with the default of the chosen scheme, so https on 443 gives no suffix
  // while https on 80 gives ":80".
  if (access.Port != (access.Secure ? 443 : 80)) origin += ":" + std::to_string(access.Port);
  return origin;
}

bool IsMailboxHostName(std::string_view server) {
  // An IPv6 literal would need brackets in the URLs; Exchange server names are host names.
  return qvnx::net::IsValidHostName(server) && server.find(':') == std::string_view::npos;
}

bool IsMailboxAlias(std::string_view alias) {
  // Dots survive percent-encoding, so these two names would act as relative path steps instead of
  // naming a mailbox.
  if (alias.empty() || alias == "." || alias == "..") return false;
  // The unsigned type matters: as a signed char, an accented Windows-1252 letter would be negative
  // and fail the test below 0x20.
  for (unsigned char c : alias) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string CalendarPath(std::string_view alias) { return MailboxPath(alias, "Calendar"); }
std::string NonIpmSubtreePath(std::string_view alias) { return MailboxPath(alias, "NON_IPM_SUBTREE"); }

std::string BuildCalendarSearchBody(const WebDavAccess& access, std::string_view server, std::string_view path,
                                    const TimeWindow& window) {
  const std::string scope = WebDavOrigin(access, server) + "/" + std::string(path);
  std::string body = "<?xml version=\"1.0\"?><D:searchrequest xmlns:D=\"DAV:\"><D:sql> ";
  body += "SELECT \"DAV:href\", \"urn:schemas:httpmail:subject\", ";
  body += " \"urn:schemas:httpmail:textdescription\",   \"urn:schemas:calendar:location\",  "
          "\"urn:schemas:calendar:dtstart\", \"urn:schemas:calendar:dtend\", ";
  body += " \"urn:schemas:calendar:reminderoffset\" ";
  body += " FROM Scope('SHALLOW TRAVERSAL OF \"" + XmlEscape(SqlQuote(scope)) + "\"') ";
  body += "WHERE \"urn:schemas:calendar:reminderoffset\" > 0 ";
  body += "AND \"DAV:contentclass\" = 'urn:content-classes:appointment' ";
  body += "AND \"urn:schemas:calendar:dtstart\" &gt; CAST(\"" + XmlEscape(SqlQuote(window.Start)) +
          "\" as \"dateTime.tz\") ";
  body += "AND \"urn:schemas:calendar:dtend\" &lt; CAST(\"" + XmlEscape(SqlQuote(window.End)) +
          "\" as \"dateTime.tz\") ";
  body += "ORDER BY \"urn:schemas:calendar:dtstart\" ASC";
  body += "</D:sql></D:searchrequest>";
  return body;
}

std::string BuildAbsenceBody() {
  return std::string("<?xml version=\"1.0\"?><a:propfind xmlns:a='DAV:' xmlns:d='") + kExchangeNamespace +
         "'><a:prop> <d:oof-state/> </a:prop> </a:propfind>";
}

WebDavReply SendWebDavRequest(const WebDavAccess& access, std::string_view server, std::string_view method,
                              std::string_view path, std::vector<std::string> headers, std::string body) {
  WebDavReply reply;
  qvnx::http::Connection connection;
  reply.Error = connection.Open(server, access.Port, access.Secure);
  if (reply.Error != 0) return reply;
  qvnx::http::Request request;
  request.method = std::string(method);
  request.path = std::string(path);
  request.headers = std::move(headers);
  request.body = std::move(body);
  request.user = access.Account;
  request.password = access.Password;
  request.allow_basic_over_http = !access.Secure;
  request.no_cache = true;
  qvnx::http::Response response;
  reply.Error = connection.Send(request, response);
  // Overwrites the request's copy of the password before the error check, so it happens whether or
  // not the send succeeded. The caller's WebDavAccess keeps its own.
  request.password.assign(request.password.size(), '\0');
  if (reply.Error != 0) return reply;
  reply.Status = static_cast<int32_t>(response.status);
  reply.Body = std::move(response.body);
  return reply;
}
