/*
 * Counts collect in memory and move to the totals in a share file: a save takes them out of the
 * object, adds them to what the file holds, and puts them back if the file cannot be updated.
 * m_saving lets one Save or SaveWaiting run at a time and is taken before m_lock. m_lock covers
 * just the short steps on the fields and is not held during file access, so counting goes on while
 * a slow share is written.
 */
#include "common/statistics/message_statistics.h"

#include <utility>

#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"

MessageStatistics::MessageStatistics(std::string serverName) : m_serverName(std::move(serverName)) {}

void MessageStatistics::ResetCounters() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_counters = StatisticsCounters{};
}

void MessageStatistics::AddRecipient(bool success) {
  StatisticsCounters one;
  one.Recipients = 1;
  (success ? one.Successes : one.Failures) = 1;
  std::lock_guard<std::mutex> hold(m_lock);
  m_counters = AddCounters(m_counters, one);
}

void MessageStatistics::AddBusySeconds(int32_t seconds) {
  StatisticsCounters add;
  add.BusySeconds = seconds;
  std::lock_guard<std::mutex> hold(m_lock);
  m_counters = AddCounters(m_counters, add);
}

void MessageStatistics::AddIdleSeconds(int32_t seconds) {
  StatisticsCounters add;
  add.IdleSeconds = seconds;
  std::lock_guard<std::mutex> hold(m_lock);
  m_counters = AddCounters(m_counters, add);
}

void MessageStatistics::SetServer(const std::string& shareHost) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_shareHost = shareHost;
}

void MessageStatistics::SetServerName(const std::string& serverName) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_serverName = serverName;
}

std::string MessageStatistics::GetServer() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_shareHost;
}

std::string MessageStatistics::GetServerName() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_serverName;
}

std::string MessageStatistics::GetFilePath() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return StatisticsFilePath(m_shareHost, m_serverName);
}

uint32_t MessageStatistics::Save() {
  std::unique_lock<std::mutex> saving(m_saving, std::try_to_lock);
  if (!saving.owns_lock()) return ERROR_SHARING_VIOLATION;
  return SaveHeld();
}

uint32_t MessageStatistics::SaveWaiting() {
  std::lock_guard<std::mutex> saving(m_saving);
  return SaveHeld();
}

uint32_t MessageStatistics::SaveHeld() {
  StatisticsCounters counts;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Copying and zeroing under one lock keeps counts that arrive during the file update. With 3
    // recipients taken and 1 added meanwhile, a stored save leaves 1 and a failed one leaves 3 + 1
    // = 4, which is why the failure path adds instead of assigning.
    counts = std::exchange(m_counters, StatisticsCounters{});
  }
  uint32_t rc = AddToFile(counts);
  if (rc != ERROR_SUCCESS) {  // the file is as it was: keep the counts for the next save
    std::lock_guard<std::mutex> hold(m_lock);
    m_counters = AddCounters(m_counters, counts);
  }
  return rc;
}

uint32_t MessageStatistics::AddToFile(const StatisticsCounters& counts) const {
  qvnx::share::ShareFile file;
  uint32_t rc = file.Open(GetFilePath(), qvnx::share::ShareMode::kExclusive);
  if (rc != ERROR_SUCCESS) return rc;
  std::string bytes;
  rc = file.ReadAll(bytes);
  if (rc != ERROR_SUCCESS) return rc;
  // Missing or cut-off counters decode as 0, so an empty file ends up holding just these counts.
  return file.Replace(EncodeStatisticsFile(AddCounters(DecodeStatisticsFile(bytes), counts)));
}

// The counters are copied, not zeroed: a Save after a Store adds the same counts to the file
// again.
uint32_t MessageStatistics::Store() const { return WriteStatisticsFile(GetFilePath(), GetCounters()); }

uint32_t MessageStatistics::Load() {
  StatisticsCounters totals;
  uint32_t rc = ReadStatisticsFile(GetFilePath(), totals);
  std::lock_guard<std::mutex> hold(m_lock);
  // Counts not saved yet are replaced, not added to.
  m_counters = totals;
  return rc;
}

int MessageStatistics::GetIdlePercentage() const {
  StatisticsCounters now = GetCounters();
  // 64 bits, since two counters near INT32_MAX overflow 32 bits when added, as does idle * 100.
  int64_t busy = now.BusySeconds;
  int64_t idle = now.IdleSeconds;
  // Tests the sum because it is the divisor: -5 and 5 also end here.
  if (busy + idle == 0) return 100;
  // Whole numbers throughout: a floating-point quotient times 100 falls just short of some whole
  // percents (29 of 100 gives 28.999...).
  int64_t percent = idle * 100 / (busy + idle);
  if (percent == 100 && busy > 0) percent = 99;
  // Counters that wrapped below 0 can give a quotient outside the range: busy -4 and idle 5 give
  // 500, returned as 100.
  return static_cast<int>(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
}

StatisticsCounters MessageStatistics::GetCounters() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_counters;
}
