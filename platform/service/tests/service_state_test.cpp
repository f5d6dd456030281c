// GetServiceState: this computer through the service database and the status records, another computer
// through the service-state class of its TLS RPC listener, and a computer that does not answer.

#include "platform/service/service_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/rpc/peer_access.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/service/service_control.h"
#include "platform/share/local_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace qvnx::service {
namespace {

constexpr const char* kName = "QVNXStateTest";

// Every test starts with the service installed but not reported as running. root_ is a member so
// that it exists before SetUp creates the service and outlasts the test body.
class ServiceState : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceConfig c;
    c.binary_path = QuoteProgramPath("/bin/true");
    c.start_type = SERVICE_DEMAND_START;
    ASSERT_EQ(CreateService(kName, c), 0u);
  }
  // A status record of this process, so that the service counts as running.
  static void ReportRunning() {
    StatusRecord r;
    r.name = kName;
    r.pid = ::getpid();
    // Pid and start time together identify the process; a wrong start time would make the record
    // look left over from an earlier owner of the pid.
    r.start_time = ProcessStartTime(r.pid);
    r.status.current_state = SERVICE_RUNNING;
    ASSERT_TRUE(WriteStatusRecord(r));
  }
  testing::TempRoot root_;
};

TEST_F(ServiceState, ThisComputerReadsTheServiceDatabase) {
  char host[256] = {};
  // The last byte is held back so that a truncated name still ends in zero.
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  // Starts at a value no check expects, which shows that a failed query sets the state to 0.
  uint32_t state = 9;
  EXPECT_EQ(GetServiceState("", "QVNXNoSuch", state), static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_EQ(state, 0u);
  // Installed but without a status record reads as stopped, and the query itself succeeds.
  EXPECT_EQ(GetServiceState("localhost", kName, state), 0u);
  EXPECT_EQ(state, SERVICE_STOPPED);
  ReportRunning();
  for (const std::string& machine : {std::string(), std::string("LOCALHOST"), std::string(host)}) {
    state = 0;
    EXPECT_EQ(GetServiceState(machine, kName, state), 0u) << machine;
    EXPECT_EQ(state, SERVICE_RUNNING) << machine;
  }
}

// The program run in console mode keeps no status record but serves the service's socket.
TEST_F(ServiceState, AServedSocketCountsAsRunning) {
  rpc::Server server;
  rpc::ServerOptions options;
  // This name is not in the service database, so the answer can come only from the served socket;
  // without it the result would be ERROR_SERVICE_DOES_NOT_EXIST.
  options.service_name = "QVNXNoSuch";
  ASSERT_EQ(server.Start(options), S_OK);
  options.service_name = kName;
  rpc::Server installed;
  ASSERT_EQ(installed.Start(options), S_OK);
  for (const char* name : {"QVNXNoSuch", kName}) {
    uint32_t state = 0;
    EXPECT_EQ(GetServiceState("", name, state), 0u) << name;
    EXPECT_EQ(state, SERVICE_RUNNING) << name;
  }
  // No status record was written here, so once the socket is gone nothing is left to say the
  // service runs.
  installed.Stop();
  uint32_t state = 0;
  EXPECT_EQ(GetServiceState("", kName, state), 0u);
  EXPECT_EQ(state, SERVICE_STOPPED) << "nobody serves the socket any more";
}

// Client and listener share this process and therefore one service database. The query still
// travels over TLS to the registered class, and its answers must equal those of a local query.
TEST_F(ServiceState, AnotherComputerAnswersThroughItsListener) {
  const auto& certs = qvnx::testing::GetTestCertificates();
  rpc::Server server;
  server.RegisterClassObject(CLSID_ServiceState, ServiceStateClass());
  rpc::ServerOptions options;
  options.service_name = "QVNXStateSrv";
  options.access = rpc::MakeAccessPolicy("");
  options.remote_enabled = true;
  options.remote.address = "127.0.0.1";
  // The same authority is given to the listener here and to the client as ServerCA below, so each
  // side can check the other's certificate.
  options.remote.tls = rpc::TlsFiles{certs.server.cert_file, certs.server.key_file, certs.ca_file};
  ASSERT_EQ(server.Start(options), S_OK);
  registry::RegKey settings;
  ASSERT_EQ(settings.Create(registry::Hive::kLocalMachine, rpc::kRpcSettingsKey), ERROR_SUCCESS);
  ASSERT_EQ(settings.SetString("ClientCertificate", certs.client.cert_file), ERROR_SUCCESS);
  ASSERT_EQ(settings.SetString("ClientKey", certs.client.key_file), ERROR_SUCCESS);
  ASSERT_EQ(settings.SetString("ServerCA", certs.ca_file), ERROR_SUCCESS);
  // The options name no port, so the one in use is known only after Start.
  const std::string machine = "127.0.0.1:" + std::to_string(server.remote_port());
  // If this address counted as local, the database would be read directly and the checks below
  // would pass without using the listener.
  ASSERT_FALSE(share::IsLocalServer(machine));

  ReportRunning();
  uint32_t state = 0;
  EXPECT_EQ(GetServiceState(machine, kName, state), 0u);
  EXPECT_EQ(state, SERVICE_RUNNING);
  // The remote error code comes back unchanged, and the state left at SERVICE_RUNNING by the
  // previous call is cleared.
  EXPECT_EQ(GetServiceState(machine, "QVNXNoSuch", state), static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_EQ(state, 0u);
  server.Stop();

  // A nonzero start value shows that an unreachable computer also clears the state; 1722 is
  // RPC_S_SERVER_UNAVAILABLE.
  state = 7;
  EXPECT_EQ(GetServiceState(machine, kName, state), 1722u) << "no listener: the server is unavailable";
  EXPECT_EQ(state, 0u);
}

}  // namespace
}  // namespace qvnx::service
