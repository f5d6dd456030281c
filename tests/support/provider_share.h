#pragma once
// The provider list (Services.dat) on a server's connector share in the private root
// ($QVNX_ROOT/shares/<server>/QuorvaneEX), written as the Service Providers page writes it. Header-only:
// the test program links the service list (qvnx_common).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/services/service_list.h"

namespace qvnx::testing {

// Writes `server`'s list with the entries `fill` adds; WriteServiceFile's result (0 when written).
inline uint32_t WriteProviderList(const std::string& server, const std::function<void(CServiceList&)>& fill) {
  std::filesystem::create_directories(std::filesystem::path(std::getenv("QVNX_ROOT")) / "shares" / server /
                                      "QuorvaneEX");
  CServiceList services;
  services.SetServer(server);
  fill(services);
  return services.WriteServiceFile();
}

}  // namespace qvnx::testing
