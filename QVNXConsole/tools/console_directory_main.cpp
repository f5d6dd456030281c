// qvnx-console-directory: a private directory for trying the console (scripts/run-console). Starts a
// slapd with the test schema and seed (an Exchange organisation with its connector object, a domain
// with users and device contacts), adds an organizational unit with a contact, points the registry of
// $QVNX_ROOT at it and prints "ready". It stops the server and ends when its standard input closes
// or it gets SIGTERM / SIGINT.

#include <csignal>
#include <iostream>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "platform/directory/ldap_settings.h"
#include "tests/support/slapd_fixture.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const char* kExtraLdif =
    "dn: OU=Pagers,DC=quorvane,DC=test\nobjectClass: organizationalUnit\nou: Pagers\n\n"
    "dn: CN=Night Desk,OU=Pagers,DC=quorvane,DC=test\nobjectClass: contact\ncn: Night Desk\n"
    "displayName: Night Desk\n";

}  // namespace

int main() {
  qvnx::testing::SlapdServer slapd;
  std::string error;
  if (!slapd.Start(true, &error) || !slapd.AddLdif(kExtraLdif, &error)) {
    std::cerr << "qvnx-console-directory: " << error << "\n";
    return 1;
  }
  if (qvnx::directory::WriteLdapSettings(slapd.ExternalSettings()) != 0) {
    std::cerr << "qvnx-console-directory: cannot write the directory settings into the registry\n";
    return 1;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::cout << "ready " << slapd.ldapi_uri() << std::endl;
  pollfd in{0, POLLIN, 0};
  while (!g_stop) {
    if (::poll(&in, 1, 200) > 0) {
      char c;
      if (::read(0, &c, 1) <= 0) break;
    }
  }
  slapd.Stop();
  return 0;
}
