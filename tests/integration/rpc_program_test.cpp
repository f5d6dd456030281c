// qvnx-rpc against the running standalone service (console mode on a private root): the class
// registration leads it to the service's socket, the queue and admin calls answer, a caller of another
// account is refused, and the socket goes with the service.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/rpc/endpoints.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;

TEST(RpcProgram, QvnxRpcCallsTheRunningService) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
  BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneSV"});
  ASSERT_TRUE(gateway.started());
  const std::filesystem::path socket = root.path() / "run" / "QuorvaneSV.sock";
  ASSERT_TRUE(WaitUntil(20000, [&] {
    int fd = qvnx::rpc::ConnectUnix(socket);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }));
  struct stat st {};
  ASSERT_EQ(::stat(socket.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string output;  // stdout and stderr together
  } cases[] = {
      {{"ICallList", "Snapshot", "GetCount"}, 0, "0\n"},
      {{"--service", "QuorvaneSV", "ICallList", "Snapshot", "GetCall", "0"}, 0, "HRESULT 0x00000006\n"},
      {{"IQVNXAdmin", "ConfigurationRefresh", "RemindersRefreshPersonList"}, 0, ""},
      {{"--service", "QuorvaneEX", "IQVNXAdmin", "ConfigurationRefresh"}, 1,
       "qvnx-rpc: cannot create CQVNXAdmin\nHRESULT 0x80080005\n"},
      {{"IMessaging", "SendSNPP", "me", "you", "10.0.0.5:1", "444", "80", "123", "hi"}, 1, "HRESULT 0x80070057\n"},
  };
  for (const Case& c : cases) {
    ProgramResult r = RunProgram(kRpc, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << c.args[1] << ": " << r.output;
    EXPECT_EQ(r.output, c.output) << c.args[0] << " " << c.args[1];
  }

  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0) {
    // Open the way to the socket for everyone: what refuses "nobody" is then the server's own check.
    ::chmod(root.path().c_str(), 0711);
    ::chmod((root.path() / "run").c_str(), 0711);
    ::chmod(socket.c_str(), 0666);
    ProgramResult r = RunProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kRpc,
                                                      "--service", "QuorvaneSV", "IQVNXAdmin", "ConfigurationRefresh"});
    if (r.exit_code == 126 || r.exit_code == 127) {
      std::cout << "skipped the other account's call: it cannot run " << kRpc << "\n";
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.output;
      EXPECT_NE(r.output.find("HRESULT 0x80070005"), std::string::npos) << r.output;
    }
  } else {
    std::cout << "skipped the other account's call: needs root and setpriv (platform/rpc tests cover the check)\n";
  }

  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(60000, stopped));
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  EXPECT_FALSE(std::filesystem::exists(socket)) << "the listener is closed with the service";
}

}  // namespace
