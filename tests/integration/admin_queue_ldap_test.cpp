// The administration snap-in's connection queue against the running connector service: the Exchange
// connector "QuorvaneEX" started as a service by qvnx-sc on a private slapd and store, three calls put
// into its queue with qvnx-rpc (one waiting for a modem, two on network sockets to listeners that never
// answer), and the console showing the connector node's taskpad with the rows qvnx-rpc ICallList gives.
// With the service stopped, "Refresh Queue" changes nothing.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "QVNXConsole/core/console_core.h"
#include "QVNXConsole/tools/regsvr.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/registry/registry.h"
#include "tests/support/program_runner.h"
#include "tests/support/slapd_fixture.h"

namespace {

using qvnx::console::ConsoleCore;
using qvnx::console::ExtensionManager;
using qvnx::console::ScriptedPrompter;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kMta = QVNX_PROGRAM_QVNX_MTA;
const std::string kSc = QVNX_PROGRAM_QVNX_SC;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kParameters = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters";
const std::string kConnectorDn =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,"
    "DC=quorvane,DC=test";
// Node names from the console root down, separated by slashes, for ConsoleCore::FindPath().
const char* kConnectors =
    "Exchange System Manager/First Organization/Administrative Groups/First Administrative Group/"
    "Routing Groups/First Routing Group/Connectors";

// A loopback listener that takes connections into its backlog and never answers them.
class SilentListener {
 public:
  // The port is left at zero, so the system picks a free one and getsockname() reads it back. No
  // accept() is needed for a client to connect: the kernel completes the handshake from the
  // backlog, after which the client receives no data.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Prepares everything the service and the console need before the test body runs: gateway
// registration, the connector's registry parameters, its directory entry and the admin plug-in.
// Each step is asserted, so a failed one ends the set-up there.
class AdminQueue : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so it has to be
    // checked before going on.
    if (HasFatalFailure()) return;
    ASSERT_EQ(RunProgram(kGateway, {"RegEXService"}).exit_code, 0);
    ASSERT_EQ(RunProgram(kGateway, {"RegServer"}).exit_code, 0);
    // ADPath is the connector DN cut before its first ",DC=": the trailing ",DC=quorvane,DC=test"
    // is dropped and the value ends in "CN=Configuration".
    for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HomeDSA", "SRV1"},
             {"SiteDN", "/o=First Organization/ou=First Administrative Group"},
             {"ObjectGUID", "61DF5950-E40A-11ce-A2C9-00AA0040E865"},
             {"CommonName", "QuorvaneEXSRV1"},
             {"ADPath", kConnectorDn.substr(0, kConnectorDn.find(",DC="))}}) {
      RegKey params;
      // Runs once for each value, so it must also return 0 when the key already exists.
      ASSERT_EQ(params.Create(Hive::kLocalMachine, kParameters), 0u);
      ASSERT_EQ(params.SetString(name, value), 0u);
    }
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-in"}).exit_code, 0);
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-out"}).exit_code, 0);
    // The connector runs on this computer.
    std::string error;
    ASSERT_TRUE(slapd().AddLdif("dn: " + kConnectorDn + "\nchangetype: modify\nreplace: computerName\n"
                                "computerName: localhost\n-\n",
                                &error))
        << error;
    std::ostringstream out, err;
    ASSERT_EQ(qvnx::console::RunRegsvr({QVNXADMIN_PLUGIN}, out, err), 0) << err.str();
  }
  void TearDown() override {
    // Stops the service before the base class tears down its fixture. The exit code is ignored
    // because a test that ran to its end has already stopped the service.
    RunProgram(kSc, {"stop", "QuorvaneEX"});
    SlapdFixture::TearDown();
  }
};

// The queue as qvnx-rpc prints it, one row "address|port|pages|type" each.
std::vector<std::string> RpcQueue() {
  // Output that is not a number counts as 0 and gives an empty list, which a polling caller simply
  // sees as not ready yet.
  ProgramResult count = RunProgram(kRpc, {"ICallList", "Snapshot", "GetCount"});
  const int n = std::atoi(count.output.c_str());
  std::vector<std::string> rows;
  for (int i = 0; i < n; ++i) {
    ProgramResult r = RunProgram(kRpc, {"ICallList", "Snapshot", "GetCall", std::to_string(i)});
    std::string row = r.output;
    while (!row.empty() && row.back() == '\n') row.pop_back();
    // Trailing newlines are removed first, so only those between fields become separators:
    // "a\nb\n" turns into "a|b", not "a|b|".
    for (char& c : row) c = c == '\n' ? '|' : c;
    rows.push_back(row);
  }
  return rows;
}

TEST_F(AdminQueue, TaskpadListsTheServicesCalls) {
  qvnx::testing::StartDelay delay("0");
  ProgramResult start = RunProgram(kSc, {"start", "QuorvaneEX"});
  ASSERT_EQ(start.exit_code, 0) << start.output;
  // A successful start command is not enough: the calls below need the service to answer RPC, so
  // this polls for up to 30 seconds.
  ASSERT_TRUE(WaitUntil(30000, [] {
    return RunProgram(kRpc, {"ICallList", "Snapshot", "GetCount"}).exit_code == 0;
  })) << RunProgram(kSc, {"query", "QuorvaneEX"}).output
     << RunProgram(kRpc, {"ICallList", "Snapshot", "GetCount"}).output;

  // Both listeners are open at the same time, so they have different ports, and they live to the
  // end of the test to keep the two calls pending.
  SilentListener first, second;
  ASSERT_EQ(RunProgram(kRpc, {"IClient", "SendMessage", "me", "pager1", "A/TAP:5551234/123///80/0/0/ffffff/ffffff",
                              "Hello one"}).exit_code, 0);
  ASSERT_EQ(RunProgram(kRpc, {"IMessaging", "SendSNPP", "me", "pager2", "127.0.0.1", first.port(), "80", "222",
                              "Hello two"}).exit_code, 0);
  ASSERT_EQ(RunProgram(kRpc, {"IMessaging", "SendSNPP", "me", "pager3", "127.0.0.1", second.port(), "80", "333",
                              "Hello three"}).exit_code, 0);
  std::vector<std::string> rpc_rows;
  // Queued calls reach their ports some time after the send commands return. The wait ends when
  // there are three rows and exactly two show "socket" between separators; the rows of that last
  // poll are kept for the comparison below.
  ASSERT_TRUE(WaitUntil(30000, [&] {
    rpc_rows = RpcQueue();
    size_t on_ports = 0;
    for (const auto& r : rpc_rows) on_ports += r.find("|socket|") != std::string::npos;
    return rpc_rows.size() == 3 && on_ports == 2;
  })) << rpc_rows.size();

  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  core.AddRoots();
  const HSCOPEITEM connectors = core.FindPath(kConnectors);
  ASSERT_NE(connectors, 0) << core.last_error();
  // The connector nodes are read only after expanding their parent, and exactly one is expected.
  ASSERT_EQ(core.Expand(connectors), S_OK);
  const std::vector<HSCOPEITEM> nodes = core.Children(connectors);
  ASSERT_EQ(nodes.size(), 1u);
  core.Select(nodes[0]);
  const auto& pane = core.result();
  ASSERT_EQ(pane.mode, qvnx::console::ResultPane::Mode::kTaskpad);
  EXPECT_EQ(pane.title, "Connection Queue");
  ASSERT_EQ(pane.tasks.size(), 1u);
  EXPECT_EQ(pane.tasks[0].text, "Refresh Queue");
  // On a mismatch the text of the first message box, if there is one, is printed as the likely
  // reason.
  ASSERT_EQ(pane.rows.size(), 3u) << (prompter.boxes.empty() ? "" : prompter.boxes[0].text);
  std::vector<int> images;
  for (size_t i = 0; i < pane.rows.size(); ++i) {
    const auto& texts = pane.rows[i].texts;
    ASSERT_EQ(texts.size(), 4u);
    images.push_back(pane.rows[i].image.index);
    // The console's columns are in another order than the RPC fields, and it spells out the type.
    // Columns "a", "Alphanumeric", "socket", "1" become "a|socket|1|1"; another type text would
    // end in "0".
    const std::string rpc_form = texts[0] + "|" + texts[2] + "|" + texts[3] + "|" +
                                 (texts[1] == "Alphanumeric" ? "1" : "0");
    // Rows are compared by index, so the console must also keep the service's order. Both lists
    // are known to hold three rows by now.
    EXPECT_EQ(rpc_form, rpc_rows[i]) << "row " << i << " as qvnx-rpc shows it";
  }
  EXPECT_EQ(images, (std::vector<int>{1, 2, 2})) << "the waiting call first, then the two on sockets";
  EXPECT_TRUE(prompter.boxes.empty());

  // The service is stopped only after the comparison, so that the refresh below meets a service
  // that is gone while the pane still holds its rows.
  ASSERT_EQ(RunProgram(kSc, {"stop", "QuorvaneEX"}).exit_code, 0);
  core.RunTask(pane.tasks[0]);
  EXPECT_EQ(core.result().rows.size(), 3u) << "a stopped service: Refresh Queue changes nothing";
  // The failed refresh must also stay silent: no message box may have been opened.
  EXPECT_TRUE(prompter.boxes.empty());
  core.Shutdown();
}

}  // namespace
