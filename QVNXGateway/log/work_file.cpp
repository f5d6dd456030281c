// Work files: one "key = value" text file per queued page, "<server name><message id>.wrk" in the
// progress logging directory, which collects a result block from each engine call that sends or gives
// up the page, and becomes ".log" when the page's call is done.

#include <stdio.h>  // renameat2
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/log/log_text.h"
#include "QVNXGateway/log/message_log.h"
#include "common/device/access_entry.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

constexpr uint32_t kEventBase = 0xC0000000u;  // severity bits of the engines' failure event ids
constexpr const char* kSent = "SENT";
constexpr const char* kUndefined = "UNDEFINED ERROR";

struct ResultText {
  std::string text;
  bool sent_ts;
};

// A network engine's result: 0 is "SENT"; a failure event id of the engine's own range is written as
// its event number; anything else is undefined.
ResultText EngineResult(int32_t code, uint32_t first, uint32_t last, int sent) {
  uint32_t c = static_cast<uint32_t>(code);
  if (c == 0) return {kSent, sent != 0};
  if (c >= kEventBase + first && c <= kEventBase + last) return {std::to_string(c - kEventBase), false};
  return {kUndefined, false};
}

// The answers the TAP engine tells apart after sending a page's last block.
ResultText TapReplyResult(uint32_t reply) {
  switch (reply) {
    case 0: return {"1017", false};
    case 1: return {kSent, true};
    case 2:
    case 3:
    case 5: return {"1021", false};
    case 4: return {"1022", false};
    default: return {kUndefined, false};
  }
}

ResultText TapFailureResult(uint32_t event_id) {
  for (uint32_t n : {1010u, 1011u, 1012u, 1013u, 1015u, 1019u, 1020u})
    if (event_id == kEventBase + n) return {std::to_string(n), false};
  return {kUndefined, false};
}

void AddLine(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(value).append("\r\n");
}

// The subject of a message from the RazuvuDevivadu connector carries
// "<receive port>;<source id>@<machine id>;<application>;<sent id>". Each part is written only when the
// separator that ends it is there; the block stops at the first one missing or ending the subject.
void AddRazuvuBlock(std::string& out, std::string_view subject) {
  struct Part {
    const char* key;
    char separator;
  } static const kParts[] = {{"receive_port_name = ", ';'},
                             {"source_id = ", '@'},
                             {"machine_id = ", ';'},
                             {"application_name = ", ';'}};
  std::string_view rest = subject;
  for (const Part& p : kParts) {
    size_t at = rest.find(p.separator);
    if (at == std::string_view::npos) return;
    AddLine(out, p.key, logtext::CleanWorkValue(rest.substr(0, at)));
    rest.remove_prefix(at + 1);
    if (rest.empty()) return;
  }
  AddLine(out, "sent_id = ", logtext::CleanWorkValue(rest));
}

bool IsRazuvuSender(std::string_view from) {
  return from.size() >= 15 && qvnx::base::EqualsNoCase(from.substr(0, 14), "RazuvuDevivadu");
}

// Renames `from` to `to` unless `to` exists, in one step (no window in which a second closer could
// overwrite the finished file).
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string MessageLog::WorkFileBase(uint32_t message_id) const {
  std::string name = m_workFilePrefix + qvnx::base::Format("%u", message_id);
  if (!logtext::IsPlainFileName(name)) return std::string();
  return logtext::JoinDirectory(m_settings.ProgressLoggingDirectory, name);
}

bool MessageLog::WriteWorkFile(const Page& page) {
  if (m_settings.ProgressLogging == 0) return false;
  time_t now = qvnx::sync::Now();
  std::string base = WorkFileBase(page.MessageId);
  if (base.empty()) {
    TraceEvent(kTraceMessageLog, "WriteWorkFile: the server name cannot start a file name");
    return false;
  }
  std::string text;
  AddLine(text, "message_id = ", logtext::CleanWorkValue(m_workFilePrefix) + qvnx::base::Format("%u", page.MessageId));
  AddLine(text, "msg_receive_ts = ", logtext::WorkFileStamp(now));
  AddLine(text, "sent_to = ", logtext::CleanWorkValue(logtext::MaskAddressText(page.SentTo)));
  AddLine(text, "group_id = ", logtext::CleanWorkValue(logtext::MaskAddressText(page.GroupName)));
  AddLine(text, "device_pin_nbr = ", logtext::CleanWorkValue(page.PinList));
  AddLine(text, "from_id = ", logtext::CleanWorkValue(logtext::MaskAddressText(page.From)));
  AddLine(text, "message_text = ", logtext::CleanPageText(page.Text));
  if (IsRazuvuSender(page.From)) AddRazuvuBlock(text, page.Subject);
  std::string path = base + ".wrk";
  ::unlink(path.c_str());
  return qvnx::base::AppendToFile(path, text);
}

bool MessageLog::AppendResultBlock(uint32_t message_id, std::string_view protocol, std::string_view submit_path,
                                   const std::string& result, bool sent_ts, time_t now) {
  std::string base = WorkFileBase(message_id);
  if (base.empty()) return false;
  std::string stamp = logtext::WorkFileStamp(now);
  std::string block;
  AddLine(block, "submit_path = ",
          std::string(protocol) + " " + logtext::CleanWorkValue(device::MaskAccessEntry(submit_path)));
  AddLine(block, "return_code_ts = ", stamp);
  AddLine(block, "return_code = ", result);
  if (sent_ts) AddLine(block, "sent_ts = ", stamp);
  // A result after CloseWorkFile starts a new ".wrk" file holding only this block.
  return qvnx::base::AppendToFile(base + ".wrk", block);
}

bool MessageLog::LogSNPPResult(uint32_t message_id, int32_t code, std::string_view submit_path, int sent) {
  if (m_settings.ProgressLogging == 0) return false;
  time_t now = qvnx::sync::Now();
  ResultText r = EngineResult(code, 3000, 3008, sent);
  return AppendResultBlock(message_id, "SNPP", submit_path, r.text, r.sent_ts, now);
}

bool MessageLog::LogWCTPResult(uint32_t message_id, int32_t code, std::string_view submit_path, int sent) {
  if (m_settings.ProgressLogging == 0) return false;
  time_t now = qvnx::sync::Now();
  ResultText r = EngineResult(code, 2000, 2026, sent);
  return AppendResultBlock(message_id, "WCTP", submit_path, r.text, r.sent_ts, now);
}

bool MessageLog::LogSMPPResult(uint32_t message_id, int32_t code, std::string_view submit_path, int sent) {
  if (m_settings.ProgressLogging == 0) return false;
  time_t now = qvnx::sync::Now();
  ResultText r = EngineResult(code, 4000, 4012, sent);
  return AppendResultBlock(message_id, "SMPP", submit_path, r.text, r.sent_ts, now);
}

bool MessageLog::LogTAPSendBlock(uint32_t message_id, uint32_t reply, std::string_view phone_number) {
  if (m_settings.ProgressLogging == 0) return false;
  time_t now = qvnx::sync::Now();
  TraceEvent(kTraceMessageLog, "In LogTAPSendBlock()");
  ResultText r = TapReplyResult(reply);
  bool ok = AppendResultBlock(message_id, "TAP", phone_number, r.text, r.sent_ts, now);
  TraceEvent(kTraceMessageLog, "LogTAPSendBlock 1");
  TraceEvent(kTraceMessageLog, "LogTAPSendBlock 2");
  TraceEvent(kTraceMessageLog, "Leaving LogTAPSendBlock()");
  return ok;
}

bool MessageLog::LogTAPResult(uint32_t message_id, uint32_t event_id, std::string_view phone_number) {
  if (m_settings.ProgressLogging == 0) return false;
  time_t now = qvnx::sync::Now();
  ResultText r = TapFailureResult(event_id);
  return AppendResultBlock(message_id, "TAP", phone_number, r.text, r.sent_ts, now);
}

bool MessageLog::CloseWorkFile(uint32_t message_id) {
  if (m_settings.ProgressLogging == 0) return false;
  std::string base = WorkFileBase(message_id);
  return !base.empty() && RenameNoReplace(base + ".wrk", base + ".log");
}
