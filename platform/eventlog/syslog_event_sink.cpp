// The default sink: syslog (ident = the event's source) and one line per event appended to
// $QVNX_ROOT/eventlog/Application.log. Both get UTF-8; the line format is in eventlog.h.
// Setting QVNX_SYSLOG=off in the environment leaves syslog out (the file is still written).

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/base/cp1252.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/eventlog/sink_slot.h"

namespace qvnx::eventlog::detail {

namespace {

std::mutex g_syslog_mutex;  // openlog's ident is process-wide

const char* TypeName(EventType type) {
  switch (type) {
    case kError: return "Error";
    case kWarning: return "Warning";
    case kInformation: return "Information";
    case kAuditSuccess: return "Audit Success";
    case kAuditFailure: return "Audit Failure";
  }
  return "Information";
}

int SyslogPriority(EventType type) {
  switch (type) {
    case kError: return LOG_ERR;
    case kWarning:
    case kAuditFailure: return LOG_WARNING;
    case kAuditSuccess: return LOG_DEBUG;
    default: return LOG_INFO;
  }
}

bool SyslogEnabled() {
  const char* v = std::getenv("QVNX_SYSLOG");
  return v == nullptr || !(base::EqualsNoCase(v, "off") || base::EqualsNoCase(v, "0"));
}

// One event stays one line: CR and LF become blanks.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

bool WriteSyslog(const EventRecord& r, const std::string& text) {
  if (!SyslogEnabled()) return false;
  std::string ident = base::AnsiToUtf8(r.source);
  std::lock_guard<std::mutex> lock(g_syslog_mutex);
  ::openlog(ident.c_str(), LOG_PID, LOG_DAEMON);
  ::syslog(SyslogPriority(r.type), "%s", text.c_str());
  ::closelog();
  // syslog() reports nothing; the socket's presence is the best sign the event went somewhere.
  return ::access("/dev/log", W_OK) == 0;
}

bool WriteFile(const EventRecord& r, const std::string& text) {
  struct tm tm {};
  time_t t = r.time;
  ::localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string line = base::Format("%s\t%s\t%s\t%u\t%u\t", stamp, OneLine(base::AnsiToUtf8(r.source)).c_str(),
                                  TypeName(r.type), static_cast<unsigned>(r.category),
                                  static_cast<unsigned>(r.event_id));
  line += text;
  line += "\r\n";
  return base::AppendToFile(base::RootSubdirectory("eventlog") / "Application.log", line);
}

}  // namespace

bool WriteToSystem(const EventRecord& record) {
  std::string text = OneLine(base::AnsiToUtf8(record.text));
  bool logged = WriteSyslog(record, text);
  bool filed = WriteFile(record, text);
  return logged || filed;
}

}  // namespace qvnx::eventlog::detail
