#pragma once
// MessageStatistics: the connector service's message counters (finished recipients, successes,
// failures, busy and idle seconds of the call dispatcher), kept in memory between saves and added to
// the server's statistics file on the connector share (statistics_file.h) after each finished message.
// The administration tools use the same class to read a file and compute the idle percentage.
//
// Thread-safety: every member may be called from any thread. The counters are guarded by a lock of
// their own; a save that finds another save running returns at once and leaves the counts for the next
// one, except the last save of a stop (SaveWaiting), which waits for it. Between processes the file's
// share modes keep updates apart: a save holds the file exclusively from reading the totals to writing
// the new ones, so no update of another process is overwritten.

#include <cstdint>
#include <mutex>
#include <string>

#include "common/statistics/statistics_file.h"

class MessageStatistics {
 public:
  // `serverName` names the file: the connector service passes the "HomeDSA" value of its Parameters
  // key (empty when it cannot be read). The share host starts empty.
  explicit MessageStatistics(std::string serverName = {});
  MessageStatistics(const MessageStatistics&) = delete;
  MessageStatistics& operator=(const MessageStatistics&) = delete;

  void ResetCounters();
  // One finished recipient: a success or a failure.
  void AddRecipient(bool success);
  void AddBusySeconds(int32_t seconds);
  void AddIdleSeconds(int32_t seconds);

  // The host whose "QuorvaneEX" share holds the file (the connector configuration's server line).
  void SetServer(const std::string& shareHost);
  void SetServerName(const std::string& serverName);
  std::string GetServer() const;
  std::string GetServerName() const;
  // StatisticsFilePath of the share host and the server name.
  std::string GetFilePath() const;

  // Adds the counters to the file's totals and, when the new totals are stored, sets them to 0.
  // Returns 0 then. Otherwise nothing in the file changes and the counts stay in memory for the next
  // save: ERROR_SHARING_VIOLATION when the file is in use (or another save of this object runs), or
  // the share layer's code (53 unreachable or refused server, 123 a server name that is not a plain
  // file name, ...), or ERROR_READ_FAULT / ERROR_WRITE_FAULT.
  uint32_t Save();

  // As Save, but a save of this object under way is waited for instead of giving up at once: the last
  // save of a stop, after which nobody saves the counts again. Counts that still cannot be stored stay
  // in memory (GetCounters), for the caller to report.
  uint32_t SaveWaiting();

  // Replaces the file's content with the counters (version 1), as a reset of the administration tools
  // writes it. Returns 0, or the share layer's code with the file unchanged (ERROR_SHARING_VIOLATION
  // while the service updates it).
  uint32_t Store() const;

  // Reads the file's totals into the counters; on failure the counters become 0 and the code is
  // returned.
  uint32_t Load();

  // 100 when busy and idle seconds are both 0; otherwise idle / (busy + idle) * 100, truncated, with
  // 100 lowered to 99 while busy seconds are above 0. Always within 0..100.
  int GetIdlePercentage() const;

  StatisticsCounters GetCounters() const;

 private:
  uint32_t SaveHeld();  // m_saving held
  uint32_t AddToFile(const StatisticsCounters& counts) const;

  mutable std::mutex m_lock;  // guards the counters and the two names
  StatisticsCounters m_counters;
  std::string m_serverName;
  std::string m_shareHost;
  std::mutex m_saving;  // held while a save runs
};
