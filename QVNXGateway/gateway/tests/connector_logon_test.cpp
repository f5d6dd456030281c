// The gateway's start-up, main worker and logoff run in-process under the service entry: the standalone
// service's life with its events and settings, start-ups that fail, and the dispatch lock's life.

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "QVNXGateway/com/class_objects.h"
#include "QVNXGateway/com/com_flow.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/gateway/tests/gateway_run.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/modem/modem_list.h"
#include "common/rpc/interface_proxies.h"
#include "common/statistics/message_statistics.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/rpc/rpc_errors.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using namespace qvnx::service;

// A TAP device reached by dialling: with no modem in the pool its call waits in the queue.
const char* kWaitingDevice = "A/TAP:5551234/123///80/0/0/ffffff/ffffff";

void SetStandaloneValue(const std::string& subkey, const std::string& name, const std::string& text) {
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV", "Configuration\\" + subkey)), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(name, text), ERROR_SUCCESS);
}

void SetStandaloneNumber(const std::string& subkey, const std::string& name, uint32_t value) {
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV", "Configuration\\" + subkey)), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(name, value), ERROR_SUCCESS);
}

TEST(ConnectorLogon, StandaloneServiceRunsItsObjectsWithTheSettingsAndStopsInOrder) {
  qvnx::testing::TempRoot root;
  SetProgramPath("QuorvaneSV");
  ASSERT_EQ(WriteStandaloneDefaults(), S_OK);
  const std::string logs = (root.path() / "results").string();
  std::filesystem::create_directories(logs);
  SetStandaloneValue("General", "RetryCounter", "7");
  SetStandaloneNumber("General", "MaxTextMessagesPerMessage", 3);
  SetStandaloneValue("Modems", "PortList", "COM1~COM2");
  SetStandaloneValue("Modems", "InitStringList", "ATZ~AT&F");
  SetStandaloneValue("Logging", "Directory", logs);
  {
    RegKey params;
    ASSERT_EQ(params.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV", "Parameters")), ERROR_SUCCESS);
    ASSERT_EQ(params.SetString("HomeDSA", "SRV1"), ERROR_SUCCESS);
  }

  GatewayRun run;
  run.Start("quorvanesv");  // any case selects standalone mode
  ASSERT_TRUE(run.WaitForEvent(1034));

  auto starting = run.Events(1033);
  ASSERT_EQ(starting.size(), 1u);
  EXPECT_EQ(starting[0].source, "QuorvaneSV");
  EXPECT_EQ(starting[0].strings, (std::vector<std::string>{"Quorvane/sv", "10.0"}));
  EXPECT_EQ(run.Events(1034)[0].strings, (std::vector<std::string>{"Quorvane/sv"}));
  EXPECT_FALSE(IsExchangeMode());
  EXPECT_EQ(GetGatewayEventSourceName(), "QuorvaneSV");

  // Every object got its settings before the started event.
  ASSERT_NE(GetCallThread(), nullptr);
  EXPECT_TRUE(GetCallThread()->IsDispatcherRunning());
  EXPECT_EQ(GetCallThread()->RetryCount(), 7);
  EXPECT_EQ(GetCallThread()->MaxPagesSetting(), 3);
  ASSERT_EQ(GetModemList()->Entries().size(), 2u);
  EXPECT_EQ(GetModemList()->Entries()[1]->PortName, "COM2:");
  EXPECT_EQ(GetMessageLog()->Settings().Directory, logs);
  EXPECT_EQ(GetMessageStatistics()->GetServerName(), "SRV1") << "named by HomeDSA";
  EXPECT_NE(GetDispatchLock(), nullptr);

  // The local server's classes reach the flow: a message becomes a waiting call.
  {
    ComFlowUse use;
    ASSERT_NE(use.flow(), nullptr);
    std::string ids;
    ASSERT_EQ(use.flow()->SubmitMessage("me", "pager1", kWaitingDevice, "Hello", ids), S_OK);
    EXPECT_FALSE(ids.empty());
    std::vector<std::optional<ComCallRow>> rows;
    ASSERT_EQ(use.flow()->SnapshotCalls(rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->AccessEntry.rfind("TAP:5551234", 0), 0u) << rows[0]->AccessEntry;
    // It waits for a modem, or a pass has just lent it one of the configured ports to try.
    EXPECT_TRUE(rows[0]->Port.empty() || rows[0]->Port == "COM1:" || rows[0]->Port == "COM2:") << rows[0]->Port;
  }

  run.Stop();
  // (Errors of the two configured ports, which this machine lacks, may come between them.)
  EXPECT_EQ(run.LifeEvents(), (std::vector<uint16_t>{1033, 1034, 1035, 1036}));
  EXPECT_EQ(run.States(), (std::vector<uint32_t>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                                                 SERVICE_STOPPED}));
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_EQ(GetCallThread(), nullptr);
  EXPECT_EQ(GetMessageList(), nullptr);
  EXPECT_EQ(GetMessageStatistics(), nullptr);
  EXPECT_EQ(GetDispatchLock(), nullptr);
  EXPECT_TRUE(IsGatewayShutdown());
  EXPECT_EQ(ComFlowUse().flow(), nullptr);
  // The message still queued at the stop was finished with the list, into the configured result log.
  std::string lines;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(std::filesystem::path(logs) / "QVSV.log", lines));
  EXPECT_NE(lines.find("pager1"), std::string::npos) << lines;
  EXPECT_TRUE(std::filesystem::exists(root.path() / "program" / "MessageID.dat")) << "the id counter is kept";
}

TEST(ConnectorLogon, FailedStartsStopWith1069AndSayWhy) {
  struct Case {
    const char* label;
    const char* service;
    std::function<void(const std::filesystem::path& root)> arrange;
    const char* want_reason;
    bool want_starting_event;
    bool console;  // a root that is no directory leaves no place for the service's status record
  } cases[] = {
      {"Exchange mode without the gateway link", "QuorvaneEX", [](const std::filesystem::path&) {},
       "Exchange gateway link", false, false},
      {"registry store unreadable", "QuorvaneSV",
       [](const std::filesystem::path& root) {
         std::filesystem::create_directories(root / "registry");
         ASSERT_TRUE(qvnx::base::WriteFileAtomic(root / "registry" / "HKLM.json", "{ not json"));
       },
       "the registry under", true, false},
      {"root is a file", "QuorvaneSV",
       [](const std::filesystem::path& root) {
         ASSERT_TRUE(qvnx::base::WriteFileAtomic(root / "file", "x"));
         ::setenv("QVNX_ROOT", (root / "file").c_str(), 1);
       },
       "cannot be used", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qvnx::testing::TempRoot root;
    c.arrange(root.path());
    GatewayRun run;
    run.Start(c.service, c.console);
    run.Join();  // a failed start stops by itself
    EXPECT_EQ(run.ExitCode(), 1069u);
    if (!c.console) {
      EXPECT_EQ(run.States(), (std::vector<uint32_t>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOPPED}));
    }
    auto errors = run.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(c.want_reason), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find("could not start"), std::string::npos) << errors[0].text;
    EXPECT_EQ(run.Events(1033).size(), c.want_starting_event ? 1u : 0u);
    EXPECT_TRUE(run.Events(1034).empty());
    EXPECT_EQ(GetCallThread(), nullptr) << "nothing of the logon is left running";
    EXPECT_EQ(GetDispatchLock(), nullptr);
  }
}

// The logoff may run while the main worker still holds the dispatch lock (the service gives up waiting
// for it): the lock goes only with the worker. A logoff before the worker began ends the objects itself.
TEST(ConnectorLogon, DispatchLockLivesAsLongAsTheMainWorker) {
  qvnx::testing::TempRoot root;
  SetProgramPath("QuorvaneSV");
  GatewayRun run;  // resets the gateway; its entry is not started here
  {
    std::lock_guard<std::mutex> g(Process().mu);
    Process().service_name = "QuorvaneSV";
  }
  CreateServiceEvents();

  ASSERT_EQ(HrServiceStartup(), S_OK);
  std::weak_ptr<qvnx::sync::CriticalSection> lock = DispatchLockReference();
  std::thread worker([] {
    GWMain();
    (void)WaitForNewMailThreads();  // the worker's end is what the test waits for
  });
  ASSERT_TRUE(run.WaitForEvent(1034));
  EXPECT_EQ(HrGWLogoff(), S_OK);
  EXPECT_EQ(GetDispatchLock(), nullptr);
  EXPECT_FALSE(lock.expired()) << "the worker still uses it";
  EXPECT_NE(GetCallThread(), nullptr) << "the worker tears its objects down itself";
  SignalServiceStop();
  worker.join();
  EXPECT_TRUE(lock.expired());
  EXPECT_EQ(GetCallThread(), nullptr);

  // Next start: the worker never begins (it could not be started).
  ResetGatewayForTest();
  {
    std::lock_guard<std::mutex> g(Process().mu);
    Process().service_name = "QuorvaneSV";
  }
  CreateServiceEvents();
  ASSERT_EQ(HrServiceStartup(), S_OK);
  lock = DispatchLockReference();
  ASSERT_NE(GetCallThread(), nullptr);
  EXPECT_EQ(HrGWLogoff(), S_OK);
  EXPECT_EQ(GetCallThread(), nullptr);
  EXPECT_TRUE(lock.expired());
  GWMain();  // returns at once: the logoff took the objects
  EXPECT_EQ(run.Events(1034).size(), 1u) << "only the first run started";
  CloseServiceEvents();
}

// A client submits messages over and over, from before the start to after the stop. The local server
// listens only while the service's objects exist and the message flow is installed, so every call that
// reaches a class is taken; before and after, callers find no server.
TEST(ConnectorLogon, TheLocalServerListensOnlyWhileTheServiceCanTakeMessages) {
  qvnx::testing::TempRoot root;
  SetProgramPath("QuorvaneSV");
  ASSERT_EQ(WriteStandaloneDefaults(), S_OK);
  GatewayRun run;
  GatewayHooks hooks;
  AddGatewayWork(hooks);
  hooks.register_class_objects = [] {
    qvnx::rpc::ServerOptions options;
    options.service_name = "QuorvaneSV";
    options.access = qvnx::rpc::MakeAccessPolicy("");
    return RegisterClassObjects(options);
  };
  hooks.revoke_class_objects = [] { RevokeClassObjects(); };
  SetGatewayHooks(hooks);

  std::atomic<bool> done{false};
  std::mutex mu;
  std::map<HRESULT, int> results;
  std::thread caller([&] {
    const qvnx::rpc::Destination service{"QuorvaneSV", ""};
    while (!done.load()) {
      std::unique_ptr<ClientProxy> client;
      HRESULT hr = ClientProxy::Create(service, client);
      std::string ids;
      // An address of no device: the message is taken and finished at once, nothing stays queued.
      if (hr == S_OK) hr = client->SendMessage("me", "nobody", "not an address", "Hello", &ids);
      {
        std::lock_guard<std::mutex> g(mu);
        ++results[hr];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  run.Start("QuorvaneSV");
  ASSERT_TRUE(run.WaitForEvent(1034));
  auto taken = [&] {
    std::lock_guard<std::mutex> g(mu);
    return results[S_OK];
  };
  auto calls = [&] {
    std::lock_guard<std::mutex> g(mu);
    int n = 0;
    for (const auto& [hr, count] : results) n += count;
    return n;
  };
  EXPECT_TRUE(qvnx::testing::WaitUntil(10000, [&] { return taken() > 0; }));
  run.Stop();
  // Calls made after the stop find no server: let a few of them end before the client gives up.
  const int stoppedAt = calls();
  EXPECT_TRUE(qvnx::testing::WaitUntil(10000, [&] { return calls() >= stoppedAt + 3; }));
  done.store(true);
  caller.join();

  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "run" / "QuorvaneSV.sock"));
  std::string seen;
  for (const auto& [hr, n] : results) seen += qvnx::base::Format(" %08x x%d", static_cast<uint32_t>(hr), n);
  EXPECT_GT(results[S_OK], 0) << seen;
  for (const auto& [hr, n] : results) {
    EXPECT_TRUE(hr == S_OK || hr == CO_E_SERVER_EXEC_FAILURE || hr == RPC_E_DISCONNECTED)
        << "a caller reached a service that could not take its message:" << seen;
  }
}

}  // namespace
