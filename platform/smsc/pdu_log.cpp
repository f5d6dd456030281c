/*
 * Appends one timestamped line per call, opening the file by its path each time, so a log renamed
 * or removed while running is created anew by the next line.
 */
#include "platform/smsc/pdu_log.h"

#include <ctime>
#include <string>

#include "platform/smsc/plain_file.h"
#include "platform/sync/clock.h"

namespace qvnx::smsc {

bool PduLog::CanWrite(std::string* why) const { return !enabled() || AppendToPlainFile(path_, "", 0600, why); }

void PduLog::Write(uint32_t handle, std::string_view direction, std::string_view text) {
  if (!enabled()) return;
  time_t now = sync::Now();
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + " handle " + std::to_string(handle) + " " + std::string(direction) +
                     " " + std::string(text) + "\r\n";
  // The line is built before locking, so threads wait for each other only during the append.
  std::lock_guard<std::mutex> g(mu_);
  std::string why;
  (void)AppendToPlainFile(path_, line, 0600, &why);  // a line that cannot be written is lost; the next is tried
}

}  // namespace qvnx::smsc
