#pragma once
// MessageLog: the files the service keeps about its messages.
// - Result log (message_log.cpp): one comma-separated line per recipient of a finished message, in one
//   shared file (optionally with dated names: a new file each day, week or month) or in one file per
//   recipient; files cut at their front beyond a maximum size; old dated files deleted beyond a count.
// - Work files (work_file.cpp): with progress logging on, one key = value file per queued page,
//   "<ProgressLoggingDirectory>/<server name><message id>.wrk", that collects the engines' result blocks
//   and is renamed to ".log" when the page's call is done.
// - Group send log (group_log.cpp): "<Directory>/<group>.log" gets one line per group send and
//   "<Directory>/<group>.stats" the running count.
//
// Inputs are views of the caller's records (Message, Recipient, Page below), so that this class does
// not depend on the message-flow records; the caller fills them from its records and keeps no pointer
// into this class. Secrets: every access entry written is masked (password or security code empty).
// Values are cleaned so a record stays one line (CR/LF dropped; in quoted fields '"' becomes '\'').
// All files are text with CR LF line ends; a missing file is created, an existing one appended to.
//
// Locking: LogMessage and CleanupLogFiles take the log's busy flag (one atomic test-and-set, polled every
// 10 ms up to 6000 times); callers that hold the message list's busy flag take it after that one. When
// the flag cannot be taken the operation does nothing and returns false (never unguarded access). The
// work-file writers take no lock: a work file belongs to one page, and its engine writes it. The group
// log serialises its counter with a file lock, so callers in several threads or processes may count at
// once. Settings() is written once at start-up, before any other call. Nothing throws; every failure is
// a false result and a trace (category 256).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXGateway/log/log_settings.h"
#include "platform/sync/busy_flag.h"

class MessageLog {
 public:
  static constexpr uint32_t kLockPolls = 6000;

  // One recipient of a finished message, as its result line shows it.
  struct Recipient {
    std::string AccessEntry = "N/A";  // entry last tried, the modem port used, or "N/A"; written masked
    std::string DeviceAddress;        // DeviceAddress text; "A"/"a"/"T"/"t" first = alpha device
    std::string DirectoryName;
    std::string DisplayName;
    // Names the recipient's own file (Style 0) when DisplayName is a raw device address ("A/", "T/",
    // "N/" first): the PIN list of the recipient's page record, or, when that record is gone, the
    // unscrambled PIN list of the device address. Empty gives no file.
    std::string PinList;
    int32_t PageCount = -1;  // -1: not sent yet (no count written)
    int32_t Status = -2;     // PageStatus; -4 (already reported) gets no line
  };

  // A finished message.
  struct Message {
    std::string From;
    std::string Text;         // alpha text
    std::string NumericText;  // text of numeric devices
    std::vector<Recipient> Recipients;
  };

  // A queued page, as its work file records it.
  struct Page {
    uint32_t MessageId = 0;  // PageRecord.MessageId
    std::string SentTo;      // recipient's display name
    std::string GroupName;   // recipient's group name, often empty
    std::string PinList;
    std::string From;        // the message's from
    std::string Subject;     // the message's subject (read only for the RazuvuDevivadu block)
    std::string Text;        // page text
  };

  // `log_name_prefix`: "QVNX" in Exchange mode, "QVSV" in standalone mode.
  explicit MessageLog(std::string log_name_prefix);
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  LogSettings& Settings() { return m_settings; }
  const LogSettings& Settings() const { return m_settings; }
  // The configured server name; starts the work-file names.
  void SetWorkFilePrefix(std::string server_name) { m_workFilePrefix = std::move(server_name); }

  // The log's busy flag. Lock returns false when it stayed set through kLockPolls polls.
  bool Lock() { return m_busy.Acquire(kLockPolls); }
  void Unlock() { m_busy.Release(); }

  // ---- result log (message_log.cpp) ----

  // Writes the result lines of a finished message when Enable is on. False when the busy flag could
  // not be taken (nothing written); file failures lose the lines they concern and return true.
  bool LogMessage(const Message& message);
  // Deletes the oldest dated log files beyond MaximumNumber + 1 when Style, NewFile and LimitNumber
  // are all 1. False when the busy flag could not be taken.
  bool CleanupLogFiles();
  // The log file for the local date of `now` and, with Style 0, `recipient`; empty when the recipient's
  // name part is not a plain file name (that recipient gets no line).
  std::string GetLogFileName(time_t now, const Recipient* recipient) const;
  // With LimitSize on, cuts `path` to at most its last MaximumSize KB, starting at a line start.
  // True when the file was cut.
  bool TrimLogFile(const std::string& path) const;

  // ---- work files (work_file.cpp); all do nothing and return false with progress logging off ----

  // Writes a new work file for a queued page (an existing one of that name is replaced).
  bool WriteWorkFile(const Page& page);
  // Result blocks of the network engines: `code` 0 = accepted, else the engine's failure event id;
  // `submit_path` is the engine's access entry (written masked); `sent` nonzero adds "sent_ts".
  bool LogSNPPResult(uint32_t message_id, int32_t code, std::string_view submit_path, int sent);
  bool LogWCTPResult(uint32_t message_id, int32_t code, std::string_view submit_path, int sent);
  bool LogSMPPResult(uint32_t message_id, int32_t code, std::string_view submit_path, int sent);
  // Result block of a page the TAP engine sent; `reply` is the answer to its last block.
  bool LogTAPSendBlock(uint32_t message_id, uint32_t reply, std::string_view phone_number);
  // Result block of a page the TAP engine gave up with failure event `event_id`.
  bool LogTAPResult(uint32_t message_id, uint32_t event_id, std::string_view phone_number);
  // Renames the page's ".wrk" file to ".log" when the ".log" name is free (never overwrites).
  bool CloseWorkFile(uint32_t message_id);
  // "<ProgressLoggingDirectory>/<server name><message id>" (no extension); empty when the server name
  // cannot be part of a file name.
  std::string WorkFileBase(uint32_t message_id) const;

  // ---- group send log (group_log.cpp); written whatever Enable says ----

  // Appends the send line to "<group>.log" and raises the count in "<group>.stats". False (nothing
  // written) when the group name is not a plain file name or the files cannot be written.
  bool LogGroupSend(std::string_view from_name, std::string_view group_name, std::string_view message);

 private:
  void WriteSharedLog(const Message& message);
  void WriteRecipientLogs(const Message& message);
  std::string ResultLine(const std::string& stamp, const Message& message, const Recipient& r) const;
  bool AppendResultBlock(uint32_t message_id, std::string_view protocol, std::string_view submit_path,
                         const std::string& result, bool sent_ts, time_t now);

  LogSettings m_settings;
  qvnx::sync::BusyFlag m_busy;
  std::string m_workFilePrefix;
  std::string m_logNamePrefix;
};
