// What the programs leave under a fresh root, in both modes, after one message went through: every
// directory and file there (the result log, the event log, the run files, the registry, the message
// store) holds PINs, message texts or settings, and grants other users no access at all.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace ex = qvnx::testing::exchange;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::WaitUntil;

const std::string kSc = QVNX_PROGRAM_QVNX_SC;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;

// Checks every entry below `root`: none grants other users anything, and each of `expected` is there.
void ExpectClosedToOthers(const fs::path& root, const std::vector<std::string>& expected) {
  std::set<std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
    struct stat st {};
    ASSERT_EQ(::lstat(it->path().c_str(), &st), 0) << it->path();
    if (S_ISLNK(st.st_mode)) continue;  // a link's own mode means nothing; its target is listed where it lies
    const std::string name = it->path().lexically_relative(root).string();
    seen.insert(name);
    EXPECT_EQ(st.st_mode & S_IRWXO, 0u) << name << " is open to other users: mode " << std::oct << (st.st_mode & 07777);
  }
  ASSERT_FALSE(ec) << ec.message();
  for (const std::string& name : expected) EXPECT_TRUE(seen.count(name)) << name << " was not made";
}

std::string StateLine(const std::string& query) {
  size_t at = query.find("STATE");
  return at == std::string::npos ? "" : query.substr(at, query.find('\n', at) - at);
}

bool StandaloneState(const char* want) {
  return WaitUntil(60000, [&] { return StateLine(RunProgram(kSc, {"query", "QuorvaneSV"}).output) == want; });
}

// Kills the service process if the test ends before it stopped.
struct ServiceReaper {
  ~ServiceReaper() {
    qvnx::service::ServiceStatus s;
    int32_t pid = 0;
    if (qvnx::service::QueryServiceStatus("QuorvaneSV", s, &pid) == ERROR_SUCCESS && pid > 0) ::kill(pid, SIGKILL);
  }
};

// The standalone service installed with RegSVService, started by qvnx-sc (its output goes to
// run/QuorvaneSV.out), sent one page through qvnx-rpc, stopped.
TEST(RootAccess, AStandaloneRootIsClosedToOtherUsers) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RunProgram(ex::kGateway, {"RegSVService"}).exit_code, 0);
  qvnx::testing::StartDelay delay("0");
  ServiceReaper reaper;
  ASSERT_EQ(RunProgram(kSc, {"start", "QuorvaneSV"}).exit_code, 0);
  ASSERT_TRUE(StandaloneState("STATE : 4 RUNNING"));
  const fs::path socket = root.path() / "run" / "QuorvaneSV.sock";
  ASSERT_TRUE(WaitUntil(30000, [&] { return fs::exists(socket); }));
  // An SNPP provider nothing answers at: the page fails at once and is logged with its PIN.
  ProgramResult sent = RunProgram(kRpc, {"IMessaging", "SendSNPP", "me", "pager3", "127.0.0.1", "1", "80", "7654321",
                                         "Server DB1 is down"});
  ASSERT_EQ(sent.exit_code, 0) << sent.output;
  const fs::path result_log = root.path() / "program" / "QVSV.log";
  EXPECT_TRUE(WaitUntil(60000, [&] { return qvnx::testing::ReadText(result_log).find("pager3") != std::string::npos; }));
  ASSERT_EQ(RunProgram(kSc, {"stop", "QuorvaneSV"}).exit_code, 0);
  ASSERT_TRUE(StandaloneState("STATE : 1 STOPPED"));

  ExpectClosedToOthers(root.path(), {"program", "program/QVSV.log", "eventlog", "eventlog/Application.log", "run",
                                     "run/QuorvaneSV.status", "run/QuorvaneSV.out", "registry"});
}

// The Exchange connector in console mode, one envelope paged to an SMTP relay.
class RootAccessExchange : public ex::ConnectorFixture {};

TEST_F(RootAccessExchange, AnExchangeRootIsClosedToOtherUsers) {
  qvnx::testing::SmtpTestServer relay;
  ASSERT_TRUE(relay.started());
  RegKey mail;
  ASSERT_EQ(mail.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Mail"), 0u);
  ASSERT_EQ(mail.SetString("RelayHost", "127.0.0.1"), 0u);
  ASSERT_EQ(mail.SetDword("RelayPort", relay.port()), 0u);
  std::string error;
  ASSERT_TRUE(slapd().AddLdif("dn: CN=SMS Four,CN=Users,DC=quorvane,DC=test\nobjectClass: contact\ncn: SMS Four\n"
                              "displayName: SMS Four\nmailNickname: sms4\n"
                              "targetAddress: PAGE:A/SMTP:%p@sms.example/5550004///80/0/0/ffffff/ffffff\n"
                              "proxyAddresses: PAGE:A/SMTP:%p@sms.example/5550004///80/0/0/ffffff/ffffff\n"
                              "legacyExchangeDN: " + ex::kRecipients + "sms4\n\n",
                              &error))
      << error;
  ex::RunConnectorUntil([] { ex::Drop(ex::PageEnvelope("SMS Four", "sms4", "Server DB1 is down")); },
                        [&] { return relay.Received().size() == 1; });

  ExpectClosedToOthers(ex::Root(), {"eventlog", "eventlog/Application.log", "run", "registry", "mapi"});
}

}  // namespace
