// Which computer names name this machine.

#include "platform/share/local_server.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/share/shares.h"
#include "tests/support/temp_root.h"

namespace qvnx::share {
namespace {

// The setting "Connector1" goes into the registry first, so the table covers the configured name
// beside the real host name. "connector10" must fail: it begins with the local name, but names are
// compared whole.
TEST(LocalServer, ThisMachineAnswersToItsNamesInAnyCase) {
  testing::TempRoot root;
  registry::RegKey key;
  ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, kSharesKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(kLocalServerValue, "Connector1"), ERROR_SUCCESS);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  // For a host name without a dot, find returns npos and the short name equals the full one.
  std::string short_host = std::string(host).substr(0, std::string(host).find('.'));

  struct Case {
    std::string name;
    bool local;
  } cases[] = {
      {"", true},           {"localhost", true},  {"LOCALHOST", true},
      {"connector1", true}, {"CONNECTOR1", true}, {base::ToUpper(short_host), true},
      {host, true},         {"othersrv", false},  {"connector10", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLocalServer(c.name), c.local) << c.name;
}

}  // namespace
}  // namespace qvnx::share
