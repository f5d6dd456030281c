// The standalone connector "QuorvaneSV" as a person runs it: installed with RegSVService, started in
// console mode and under qvnx-sc, taking a message through qvnx-rpc into its call queue, writing its
// service events, and stopping; and start-ups that fail with the reason in the event log.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/files.h"
#include "platform/registry/registry.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/service/service_control.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kSc = QVNX_PROGRAM_QVNX_SC;

// A TAP device reached by dialling: with no modem configured its call waits in the queue.
const std::string kWaitingDevice = "A/TAP:5551234/123///80/0/0/ffffff/ffffff";

struct LoggedEvent {
  std::string source, type, id, text;
};

// The lines of the Application event log: time, source, type, category, id, text (tab-separated).
std::vector<LoggedEvent> EventLog(const qvnx::testing::TempRoot& root) {
  const std::string text = qvnx::testing::ReadText(root.path() / "eventlog" / "Application.log");
  std::vector<LoggedEvent> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() >= 6) out.push_back({f[1], f[2], f[4], f[5]});
  }
  return out;
}

// The service events (1033-1036) and errors of `source`, as "<id>" in order.
std::vector<std::string> ServiceEvents(const qvnx::testing::TempRoot& root, const std::string& source) {
  std::vector<std::string> out;
  for (const LoggedEvent& e : EventLog(root)) {
    if (e.source != source) continue;
    if (e.id == "1033" || e.id == "1034" || e.id == "1035" || e.id == "1036" || e.type == "Error") out.push_back(e.id);
  }
  return out;
}

bool Logged(const qvnx::testing::TempRoot& root, const std::string& id) {
  for (const LoggedEvent& e : EventLog(root)) {
    if (e.id == id && e.type != "Audit Success") return true;
  }
  return false;
}

std::string ErrorTexts(const qvnx::testing::TempRoot& root) {
  std::string out;
  for (const LoggedEvent& e : EventLog(root)) {
    if (e.type == "Error") out += e.text + "\n";
  }
  return out;
}

std::string StateLine(const std::string& output) {
  size_t at = output.find("STATE : ");
  return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

std::string QueryState(const std::string& service) {
  return StateLine(RunProgram(kSc, {"query", service}).output);
}

// Serves the group "root", which every machine has, so that the start has no missing access group to
// report and the event lists below hold only the service's own events.
void UseAnAccessGroupThatExists() {
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::rpc::kRpcSettingsKey), 0u);
  ASSERT_EQ(key.SetString("AccessGroup", "root"), 0u);
}

// Kills the services' processes if a test ends before they stopped.
struct ServiceReaper {
  ~ServiceReaper() {
    for (const char* name : {"QuorvaneSV", "QuorvaneEX"}) {
      qvnx::service::ServiceStatus s;
      int32_t pid = 0;
      if (qvnx::service::QueryServiceStatus(name, s, &pid) == 0 && pid > 0) ::kill(pid, SIGKILL);
    }
  }
};

// Ctrl-C and SIGTERM (how scripts/run-standalone's caller or a supervisor stops it) end the same way.
TEST(StandaloneService, ConsoleRunTakesAMessageIntoItsQueueAndStopsOnCtrlCOrTermination) {
  for (int signo : {SIGINT, SIGTERM}) {
    qvnx::testing::TempRoot root;
    StartDelay delay("0");
    ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
    UseAnAccessGroupThatExists();
    BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneSV"});
    ASSERT_TRUE(gateway.started());
    ASSERT_TRUE(WaitUntil(20000, [&] { return Logged(root, "1034"); })) << ErrorTexts(root);

    ProgramResult sent = RunProgram(kRpc, {"IClient", "SendMessage", "me", "pager1", kWaitingDevice, "Hello"});
    ASSERT_EQ(sent.exit_code, 0) << sent.output;
    EXPECT_NE(sent.output.find_first_of("0123456789"), std::string::npos) << "the page's message id: " << sent.output;
    ProgramResult queue = RunProgram(kRpc, {"ICallList", "Snapshot", "GetCount", "GetCall", "0"});
    EXPECT_EQ(queue.exit_code, 0) << queue.output;
    EXPECT_EQ(queue.output.rfind("1\nTAP:5551234", 0), 0u) << "one call, for the TAP entry: " << queue.output;

    gateway.Signal(signo);
    ProgramResult stopped;
    ASSERT_TRUE(gateway.Wait(60000, stopped)) << "signal " << signo;
    EXPECT_EQ(stopped.exit_code, 0) << "signal " << signo << ": " << stopped.output;
    EXPECT_EQ(ServiceEvents(root, "QuorvaneSV"), (std::vector<std::string>{"1033", "1034", "1035", "1036"}))
        << "signal " << signo;
    // The message still waiting at the stop is finished and written to the result log, not lost.
    std::string results;
    ASSERT_TRUE(qvnx::base::ReadWholeFile(root.path() / "program" / "QVSV.log", results)) << "signal " << signo;
    EXPECT_NE(results.find("pager1"), std::string::npos) << "signal " << signo << ": " << results;
    EXPECT_FALSE(std::filesystem::exists(root.path() / "run" / "QuorvaneSV.sock")) << "signal " << signo;
  }
}

TEST(StandaloneService, ServiceLifeUnderQvnxScAndAnExchangeStartThatFails) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  ServiceReaper reaper;
  // Both install verbs register the classes for their service: the last one (QuorvaneSV) serves them.
  ASSERT_EQ(RunProgram(kGateway, {"RegEXService"}).exit_code, 0);
  ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
  UseAnAccessGroupThatExists();

  ProgramResult start = RunProgram(kSc, {"start", "QuorvaneSV"});
  ASSERT_EQ(start.exit_code, 0) << start.output;
  EXPECT_EQ(StateLine(start.output), "STATE : 2 START_PENDING") << start.output;
  ASSERT_TRUE(WaitUntil(30000, [] { return QueryState("QuorvaneSV") == "STATE : 4 RUNNING"; }));
  ASSERT_TRUE(WaitUntil(20000, [&] { return Logged(root, "1034"); })) << ErrorTexts(root);
  ProgramResult queue = RunProgram(kRpc, {"ICallList", "Snapshot", "GetCount"});
  EXPECT_EQ(queue.output, "0\n") << "the service's local server answers";
  ProgramResult stop = RunProgram(kSc, {"stop", "QuorvaneSV"});
  EXPECT_EQ(StateLine(stop.output), "STATE : 3 STOP_PENDING") << stop.output;
  ASSERT_TRUE(WaitUntil(60000, [] { return QueryState("QuorvaneSV") == "STATE : 1 STOPPED"; }));
  EXPECT_NE(RunProgram(kSc, {"query", "QuorvaneSV"}).output.find("WIN32_EXIT_CODE : 0 (0x0)"), std::string::npos);
  EXPECT_EQ(ServiceEvents(root, "QuorvaneSV"), (std::vector<std::string>{"1033", "1034", "1035", "1036"}));

  // The Exchange service without the Parameters values of its installation ends at once and says why.
  ASSERT_EQ(RunProgram(kSc, {"start", "QuorvaneEX"}).exit_code, 0);
  ASSERT_TRUE(WaitUntil(60000, [] { return QueryState("QuorvaneEX") == "STATE : 1 STOPPED"; }));
  ProgramResult q = RunProgram(kSc, {"query", "QuorvaneEX"});
  EXPECT_NE(q.output.find("WIN32_EXIT_CODE : 1069 (0x42d)"), std::string::npos) << q.output;
  EXPECT_NE(ErrorTexts(root).find("Parameters value HomeDSA"), std::string::npos) << ErrorTexts(root);
}

TEST(StandaloneService, ConsoleStartOnAnUnreadableRootFails) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(root.path() / "registry" / "HKLM.json", "{ not json"));
  ProgramResult r = RunProgram(kGateway, {"NOTSERV", "QuorvaneSV"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("the registry under"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("exit code 1069"), std::string::npos) << r.output;
  EXPECT_NE(ErrorTexts(root).find("the registry under"), std::string::npos) << ErrorTexts(root);
  EXPECT_FALSE(Logged(root, "1034"));
}

}  // namespace
