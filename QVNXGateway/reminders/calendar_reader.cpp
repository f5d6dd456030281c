// How a ReminderPerson learns its user's mailbox, upcoming reminders and absence: the directory lookup
// of the mailbox, the calendar SEARCH and the out-of-office PROPFIND to the user's Exchange server.
// Traces keep to the steps and status lines: no calendar content, account names or bodies.

#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "QVNXGateway/reminders/webdav_response.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/directory/dn.h"
#include "platform/sync/clock.h"

namespace dir = qvnx::directory;

namespace {

// Both queries return this without sending a request while the alias or server is empty. It equals
// HTTP 404, so the number alone does not tell a missing mailbox from a server's own 404 reply.
constexpr int32_t kNoMailbox = 404;
constexpr int32_t kMultiStatus = 207;

void Trace(std::string_view text) { TraceEvent(kTraceReminders, text); }

// Gives false when the read fails or yields no values, leaving `out` untouched; an empty first
// value still counts as found.
bool FirstValue(dir::DirectoryObject& object, std::string_view name, std::string& out) {
  std::vector<dir::Value> values;
  if (FAILED(object.GetEx(name, values)) || values.empty()) return false;
  out = values.front().text;
  return true;
}

// The appointments of an answer that still have a reminder to come, each due its offset before its start.
std::vector<std::unique_ptr<CalendarReminder>> RemindersOf(const std::vector<CalendarItem>& items, time_t now) {
  std::vector<std::unique_ptr<CalendarReminder>> reminders;
  for (const CalendarItem& item : items) {
    auto reminder = std::make_unique<CalendarReminder>();
    reminder->Start = ParseIsoTime(item.Start.value_or(""));
    if (!reminder->Start.Valid || !item.ReminderOffset) continue;
    const int32_t offset = qvnx::base::AtoI32(*item.ReminderOffset);
    // The offset is in seconds: a 10:00 start with an offset of 900 is due at 9:45.
    reminder->Due = ReminderTime{true, reminder->Start.Time - offset};
    // The test is on the due time, not the start: at 9:50 that 10:00 appointment is dropped, while
    // one due exactly now stays.
    if (reminder->Due.Time < now) continue;
    reminder->End = ParseIsoTime(item.End.value_or(""));
    reminder->Subject = item.Subject.value_or("");
    reminder->Location = item.Location.value_or("");
    reminder->Description = item.Description.value_or("");
    reminders.push_back(std::move(reminder));
  }
  return reminders;
}

}  // namespace

// Both fields are cleared first, so any early return leaves at least one empty and the queries
// then refuse to run. The alias can be set while the server stays empty.
void ReminderPerson::FindMailbox() {
  MailboxAlias.clear();
  MailboxServer.clear();
  std::string dn;
  if (!dir::NormalizeDn(UserDn, dn) || dn.empty()) return;
  std::unique_ptr<dir::DirectoryObject> user;
  if (FAILED(dir::OpenObject(dir::FormatAdsPath("", dn), user))) return;
  std::string alias;
  if (!FirstValue(*user, "mailNickname", alias)) return;
  // The alias becomes part of the request paths, so it is stored only after this check.
  if (!IsMailboxAlias(alias)) {
    Trace("FindMailbox: the mailbox alias cannot be used");
    return;
  }
  MailboxAlias = alias;
  std::string homeServer;
  if (!FirstValue(*user, "msExchHomeServerName", homeServer)) return;
  // The server is the text after the last equals sign: "/cn=Servers/cn=MAIL1" gives "MAIL1".
  const size_t equals = homeServer.rfind('=');
  if (equals == std::string::npos) return;
  const std::string server = homeServer.substr(equals + 1);
  if (!IsMailboxHostName(server)) {
    Trace("FindMailbox: the mailbox server is not a host name");
    return;
  }
  MailboxServer = server;
}

// The result is the HTTP status, 207 on success, or the failed HRESULT of the parse. Without a
// mailbox it returns before NextScanTime is moved.
int32_t ReminderPerson::ReadCalendarReminders(int32_t days) {
  Trace("ReadCalendarReminders: A");
  if (MailboxAlias.empty() || MailboxServer.empty()) return kNoMailbox;
  Trace("ReadCalendarReminders: B");
  const WebDavAccess access = m_manager.Access();
  const std::string path = CalendarPath(MailboxAlias);
  std::string body = BuildCalendarSearchBody(access, MailboxServer, path, GetTimeWindow(days));
  Trace("ReadCalendarReminders: C");
  Trace("ReadCalendarReminders: server " + MailboxServer);
  const WebDavReply reply =
      SendWebDavRequest(access, MailboxServer, "SEARCH", path, {"Content-Type: text/xml"}, std::move(body));
  if (reply.Error != 0) Trace(qvnx::base::Format("Request failed returning %u", reply.Error));
  Trace(qvnx::base::Format("Status is %i", reply.Status));

  int32_t result = reply.Status;
  if (reply.Status == kMultiStatus) {
    Trace("ReadCalendarReminders: J");
    std::vector<CalendarItem> items;
    const HRESULT hr = ParseCalendarResponse(reply.Body, items);
    if (FAILED(hr)) {
      Trace("ReadCalendarReminders: exception");
      result = hr;
    } else {
      Trace("ReadCalendarReminders: K");
      // Only a successful read replaces what the person had.
      std::vector<std::unique_ptr<CalendarReminder>> reminders = RemindersOf(items, qvnx::sync::Now());
      Trace(qvnx::base::Format("ReadCalendarReminders: %zu appointments, %zu reminders", items.size(),
                               reminders.size()));
      // The old reminders go only after the new list is complete, so a failed request or parse
      // keeps them; an answer without appointments does empty the list.
      ClearReminders();
      for (auto& reminder : reminders) AddReminder(std::move(reminder));
    }
  }
  Trace("ReadCalendarReminders: Cleanup");
  // Failed reads also wait the full interval: 30 minutes adds 1800 seconds. The widening keeps the
  // product from overflowing 32 bits.
  NextScanTime = qvnx::sync::Now() + int64_t{RescanMinutes} * 60;
  return result;
}

// Results mix HRESULTs with positive HTTP statuses, which FAILED does not catch; `outOfOffice`
// stays false unless a 207 body is parsed.
int32_t ReminderPerson::QueryOutOfOffice(bool& outOfOffice) {
  outOfOffice = false;
  if (MailboxAlias.empty() || MailboxServer.empty()) return kNoMailbox;
  // Depth 0 asks about the folder itself, not its children.
  const WebDavReply reply =
      SendWebDavRequest(m_manager.Access(), MailboxServer, "PROPFIND", NonIpmSubtreePath(MailboxAlias),
                        {"Content-Type: text/xml", "Depth: 0"}, BuildAbsenceBody());
  if (reply.Error != 0) return HRESULT_FROM_WIN32(reply.Error);
  if (reply.Status != kMultiStatus) return reply.Status;
  return ParseOutOfOfficeResponse(reply.Body, outOfOffice);
}
