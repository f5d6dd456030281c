/*
 * Runs an export once a day on a worker thread; the running flag, raised before the start and
 * lowered when the export ends or cannot start, keeps two from overlapping.
 */
#include "QVNXGateway/dispatch/daily_export.h"

#include "QVNXGateway/dispatch/worker_threads.h"
#include "platform/sync/clock.h"

namespace {

constexpr time_t kDaySeconds = 86400;

}  // namespace

void DailyExport::SetTime(time_t t) {
  if (t == 0) return;
  const time_t now = qvnx::sync::Now();
  struct tm at {};
  struct tm today {};
  localtime_r(&t, &at);
  localtime_r(&now, &today);
  today.tm_hour = at.tm_hour;
  today.tm_min = at.tm_min;
  today.tm_sec = at.tm_sec;
  // Lets mktime work out whether daylight saving applies today, since t may fall in another
  // season.
  today.tm_isdst = -1;
  time_t next = mktime(&today);
  if (now > next) next += kDaySeconds;
  m_next.store(next);
}

void DailyExport::SetExport(std::function<void()> exportDevices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_export = std::move(exportDevices);
}

void DailyExport::StartIfDue(time_t now, WorkerThreads& workers) {
  time_t next = m_next.load();
  if (next == 0 || m_running.load() || now < next) return;
  while (next <= now) next += kDaySeconds;
  m_next.store(next);
  // Raised before Start: a quick export could otherwise clear the flag first and leave it set for
  // good.
  m_running.store(true);
  if (!workers.Start([this] { DailyExportThread(); })) m_running.store(false);
}

void DailyExport::DailyExportThread() {
  std::function<void()> exportDevices;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied so that SetExport need not wait for a running export.
    exportDevices = m_export;
  }
  if (exportDevices) exportDevices();
  m_running.store(false);
}
