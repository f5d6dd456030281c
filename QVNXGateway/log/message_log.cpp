// Result lines of finished messages: file names, line layout and the writers for the shared file and
// the per-recipient files. Size and count limits are in log_limits.cpp.

#include "QVNXGateway/log/message_log.h"

#include <filesystem>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/log/log_text.h"
#include "common/device/access_entry.h"
#include "common/device/device_address.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

void Trace(std::string_view text) { TraceEvent(kTraceMessageLog, text); }

bool IsRawDeviceAddress(std::string_view name) { return device::KindOf(name) != device::AddressKind::kNone; }

// Decides by the first letter alone, in either case; an empty address counts as numeric.
bool IsAlphaDevice(std::string_view address) {
  return !address.empty() && (address[0] == 'A' || address[0] == 'a' || address[0] == 'T' || address[0] == 't');
}

std::string Quoted(std::string_view value) { return "\"" + logtext::CleanLineValue(value) + "\""; }

// The words carry their own comma, so the caller appends the next field directly. Any status other
// than -3 and 0 reads as failed, including the default -2; the writers skip -4 before they get
// here.
const char* ResultWord(int32_t status) {
  if (status == -3) return "DELAYED,";
  if (status == 0) return "SENT,";
  return "FAILED,";
}

}  // namespace

MessageLog::MessageLog(std::string log_name_prefix) : m_logNamePrefix(std::move(log_name_prefix)) {}

// With Style on, the recipient is not looked at and may be null. For 5 March 2024 the prefix is
// followed by "D20240305.log" for daily files and "M202403.log" for monthly ones. The weekly form
// uses %W, which counts weeks from Monday and gives 00 to the days before the year's first Monday.
std::string MessageLog::GetLogFileName(time_t now, const Recipient* recipient) const {
  std::string name;
  if (m_settings.Style != 0) {
    struct tm local {};
    localtime_r(&now, &local);
    int year = local.tm_year + 1900, month = local.tm_mon + 1;
    name = m_logNamePrefix;
    if (m_settings.NewFile == 0) name += ".log";
    else if (m_settings.Interval == 0) name += qvnx::base::Format("D%04i%02i%02i.log", year, month, local.tm_mday);
    else if (m_settings.Interval == 1) name += logtext::LocalTimeText(now, "W%Y%W.log");
    else if (m_settings.Interval == 2) name += qvnx::base::Format("M%04i%02i.log", year, month);
  } else {
    if (recipient == nullptr) return std::string();
    // A raw device address contains "/" and could not name a file, so the PIN list takes its
    // place. An empty PIN list is then refused by the check below, and the empty result tells the
    // caller to skip this recipient.
    const std::string& part = IsRawDeviceAddress(recipient->DisplayName) ? recipient->PinList : recipient->DisplayName;
    if (!logtext::IsPlainFileName(part)) return std::string();
    name = part + ".log";
  }
  return logtext::JoinDirectory(m_settings.Directory, name);
}

// The shared file carries access entry, from, device address and directory name; the per-recipient
// file access entry and from, then an empty unquoted field. The full format adds the count and text:
// "<count>: <text>" for alpha devices, "<count>-<numeric text>" for numeric ones; in the shared file
// the ": " or "-" only follows a count.
std::string MessageLog::ResultLine(const std::string& stamp, const Message& message, const Recipient& r) const {
  std::string line = stamp + ResultWord(r.Status);
  line += Quoted(device::MaskAccessEntry(r.AccessEntry)) + "," + Quoted(logtext::MaskAddressText(message.From));
  bool alpha = IsAlphaDevice(r.DeviceAddress);
  // With a count of 2, an alpha text "Hi" is written as "2: Hi" and a numeric "555" as "2-555".
  // With -1 the count is empty: the shared file then shows "Hi", the recipient's own file ": Hi".
  std::string count = r.PageCount == -1 ? std::string() : qvnx::base::Format("%i", r.PageCount);
  const char* separator = alpha ? ": " : "-";
  const std::string& text = alpha ? message.Text : message.NumericText;
  bool full = m_settings.Format == 0;
  if (m_settings.Style != 0) {
    line += "," + Quoted(device::MaskDeviceAddress(r.DeviceAddress)) + "," +
            Quoted(logtext::MaskAddressText(r.DirectoryName));
    if (full) line += "," + Quoted(count + (count.empty() ? "" : separator) + text);
  } else {
    line += ",";
    if (full) line += "," + Quoted(count + separator + text);
  }
  return line + "\r\n";
}

// The busy flag is held across both the append and the trimming that follows, because trimming
// replaces the file by a rename and a line appended by another thread in between would be lost.
// The flag is released by hand, so any new early return after Lock() must call Unlock() first.
bool MessageLog::LogMessage(const Message& message) {
  Trace("In LogMessage()");
  if (!Lock()) {
    Trace("LogMessage: the log stayed busy; result lines not written");
    return false;
  }
  if (!message.Recipients.empty()) {
    Trace("LM1");
    if (m_settings.Enable != 0) {
      Trace("LM2");
      if (m_settings.Style != 0) WriteSharedLog(message);
      else WriteRecipientLogs(message);
    }
  }
  Unlock();
  Trace("Leaving LogMessage()");
  return true;
}

void MessageLog::WriteSharedLog(const Message& message) {
  // One clock reading serves both the stamp and the dated file name, so a message logged around
  // midnight cannot carry one day in its lines and another in its file name.
  time_t now = qvnx::sync::Now();
  std::string stamp = logtext::LineStamp(now);
  Trace("LMC1");
  std::string path = GetLogFileName(now, nullptr);
  Trace("Attempting to open log file " + path);
  std::error_code ec;
  // The result only chooses the trace wording; an error in the check also reads as "does not
  // exist", and the append is tried either way.
  bool existed = std::filesystem::exists(path, ec);
  Trace(existed ? "Opening existing file." : "File does not exist, creating file.");
  std::string lines;
  Trace("LMC3");
  for (const Recipient& r : message.Recipients) {
    Trace("LMC4");
    if (r.Status == -4) continue;
    Trace("LMC5");
    lines += ResultLine(stamp, message, r);
  }
  // One write for the whole message: its lines stay together even when another process appends.
  if (!qvnx::base::AppendToFile(path, lines)) {
    Trace(existed ? "Unable to open the file." : "Unable to create the file.");
  } else {
    // Trimming comes after the append so that the size limit takes the new lines into account; the
    // cut is made at the front, among the oldest lines.
    TrimLogFile(path);
  }
  Trace("LMC6");
}

// Each recipient gets an append of its own, and a refused name or failed write costs only that
// recipient's line. The stamp is taken once, so all lines of one message show the same time.
void MessageLog::WriteRecipientLogs(const Message& message) {
  time_t now = qvnx::sync::Now();
  std::string stamp = logtext::LineStamp(now);
  for (const Recipient& r : message.Recipients) {
    if (r.Status == -4) continue;
    std::string path = GetLogFileName(now, &r);
    if (path.empty()) {
      Trace("LogMessage: no log file for a recipient whose name is not a plain file name");
      continue;
    }
    if (qvnx::base::AppendToFile(path, ResultLine(stamp, message, r))) TrimLogFile(path);
  }
}
