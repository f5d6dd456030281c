/*
 * Decides whether a computer name means this machine by comparing it, ignoring case, with the
 * names the machine goes by; if the host name cannot be read, the answer is no.
 */
#include "platform/share/local_server.h"

#include <unistd.h>

#include <string>

#include "platform/base/strings.h"
#include "platform/share/shares.h"

namespace qvnx::share {

bool IsLocalServer(std::string_view computer_name) {
  if (computer_name.empty() || base::EqualsNoCase(computer_name, "localhost")) return true;
  if (base::EqualsNoCase(computer_name, LocalServerName())) return true;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  std::string_view full(host);
  // The short name counts too: "pc1.lan" also answers to "pc1". Without a dot, substr keeps the
  // whole name.
  return base::EqualsNoCase(computer_name, full) || base::EqualsNoCase(computer_name, full.substr(0, full.find('.')));
}

}  // namespace qvnx::share
