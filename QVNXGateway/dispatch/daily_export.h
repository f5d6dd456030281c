#pragma once
// DailyExport: the dispatcher's daily device export. It keeps the time of the next export and the
// export itself (AutoExportDevices, handed over by the main worker); each dispatch pass asks it to start
// the export when it is due, as one of the dispatcher's counted threads (DailyExportThread).
//
// Thread-safety: the setters and observers may be called from any thread; StartIfDue only from the
// dispatch pass.

#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>

class WorkerThreads;

class DailyExport {
 public:
  // The next export: the time of day of `t` (local time) today, or tomorrow when that has passed; 0
  // leaves the export as it is.
  void SetTime(time_t t);
  // The export; none: a due export only passes.
  void SetExport(std::function<void()> exportDevices);

  // When the next export is set, none runs and `now` is at or after it: moves the next export by whole
  // days past `now` and starts DailyExportThread on `workers`.
  void StartIfDue(time_t now, WorkerThreads& workers);

  time_t Next() const { return m_next.load(); }
  bool Running() const { return m_running.load(); }

 private:
  void DailyExportThread();

  std::atomic<time_t> m_next{0};
  std::atomic<bool> m_running{false};
  std::mutex m_mutex;
  std::function<void()> m_export;  // guarded by m_mutex
};
