#include "platform/smsc/pdu_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/base/files.h"
#include "platform/sync/clock.h"

namespace qvnx::smsc {

bool PduLog::CanWrite(std::string* why) const {
  if (!enabled() || base::AppendToFile(path_, "", 0600)) return true;
  *why = std::strerror(errno);
  return false;
}

void PduLog::Write(uint32_t handle, std::string_view direction, std::string_view text) {
  if (!enabled()) return;
  time_t now = sync::Now();
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + " handle " + std::to_string(handle) + " " + std::string(direction) +
                     " " + std::string(text) + "\r\n";
  std::lock_guard<std::mutex> g(mu_);
  base::AppendToFile(path_, line, 0600);
}

}  // namespace qvnx::smsc
