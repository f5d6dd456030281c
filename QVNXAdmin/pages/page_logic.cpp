/*
 * Parses signed 32-bit numbers from edit fields and shows the error box for bad ones; the caller
 * joins the two.
 */
#include "QVNXAdmin/pages/page_logic.h"

#include <cerrno>
#include <cstdlib>

#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

bool ExchangeSignedInt(const std::string& text, int32_t& value) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // strtoll would return 0 for an empty text, so a digit is required first.
  if (*digits < '0' || *digits > '9') return false;
  // strtoll does not reset errno; an old value would look like an overflow.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  value = static_cast<int32_t>(v);
  return true;
}

void ShowIntegerExchangeError() {
  QvnxMessageBox("Quorvane/ex Administrator", "Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace qvnxadmin
