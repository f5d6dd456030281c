/*
 * Checks the service host at three points: the text built for systemd from a status, the places a
 * reported status reaches, and the cases the dispatcher refuses. Reporting starts with
 * RegisterServiceCtrlHandler, whose handle SetServiceStatus needs; one report then shows up at the
 * notification socket, the observer and the status record. Tests that report clear the host's
 * state with ResetServiceHostForTest before they register, and tests that touch records or
 * services create their TempRoot first.
 */
#include "platform/service/service_host.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/base/win32_error.h"
#include "platform/service/service_control.h"
#include "tests/support/temp_root.h"

namespace qvnx::service {
namespace {

TEST(ServiceHost, NotifyMessagesFollowTheState) {
  // The last number of each status is the wait hint in milliseconds, sent to systemd in
  // microseconds: 30000 becomes 30000000. A hint of 0 yields no EXTEND_TIMEOUT_USEC line.
  struct Case {
    ServiceStatus status;
    const char* want;
  } cases[] = {
      {{16, SERVICE_START_PENDING, 0, 0, 0, 1, 30000}, "STATUS=START_PENDING\nEXTEND_TIMEOUT_USEC=30000000\nMAINPID=7"},
      {{16, SERVICE_RUNNING, 3, 0, 0, 0, 0}, "READY=1\nSTATUS=Running\nMAINPID=7"},
      {{16, SERVICE_PAUSED, 3, 0, 0, 0, 0}, "STATUS=Paused\nMAINPID=7"},
      {{16, SERVICE_STOP_PENDING, 3, 0, 0, 4, 30000}, "STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=30000000\nMAINPID=7"},
      {{16, SERVICE_STOPPED, 0, 1069, 0, 0, 0}, "STATUS=Stopped (exit code 1069)\nMAINPID=7"},
  };
  for (const Case& c : cases) EXPECT_EQ(NotifyMessageFor(c.status, 7), c.want);
}

// A datagram socket standing in for systemd's notification socket.
class NotifyPeer {
 public:
  explicit NotifyPeer(const std::string& address) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    address.copy(a.sun_path, address.size());
    // The length ends with the last byte of the name. In the abstract namespace every counted byte
    // belongs to the name, so passing sizeof a would bind a different address padded with zeros.
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
    // A leading '@' stands for the zero byte that marks an abstract socket, which has no file.
    if (address[0] == '@') a.sun_path[0] = '\0';
    // The result is kept for ok() because a constructor cannot use ASSERT_TRUE.
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0;
    // Five seconds at most, so a message that never comes fails the test instead of hanging it.
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~NotifyPeer() { ::close(fd_); }
  bool ok() const { return ok_; }
  // Takes one datagram, hence one report, per call; a timeout or error gives an empty string.
  std::string Receive() {
    char buf[512];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(ServiceHost, StatusReportsReachFileObserverAndSystemd) {
  testing::TempRoot root;
  // Abstract names lie outside the temporary root, so the pid keeps parallel test processes apart.
  std::string addresses[] = {(root.path() / "notify").string(), "@qvnx-notify-" + std::to_string(::getpid())};
  for (const std::string& address : addresses) {
    NotifyPeer peer(address);
    ASSERT_TRUE(peer.ok()) << address;
    ::setenv("NOTIFY_SOCKET", address.c_str(), 1);
    // Both passes expect sequence 2 after two reports, so the count has to start afresh in each.
    ResetServiceHostForTest();
    std::vector<uint32_t> seen;
    SetStatusObserverForTest([&](const std::string& name, const ServiceStatus& s) {
      EXPECT_EQ(name, "HostTest");
      seen.push_back(s.current_state);
    });
    StatusHandle h = RegisterServiceCtrlHandler("HostTest", [](uint32_t) {});
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(SetServiceStatus(h, {16, SERVICE_RUNNING, 3, 0, 0, 0, 0}));
    EXPECT_EQ(peer.Receive(), "READY=1\nSTATUS=Running\nMAINPID=" + std::to_string(::getpid())) << address;
    EXPECT_TRUE(SetServiceStatus(h, {16, SERVICE_PAUSED, 3, 0, 0, 0, 0}));
    EXPECT_EQ(peer.Receive().rfind("STATUS=Paused", 0), 0u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{SERVICE_RUNNING, SERVICE_PAUSED}));

    StatusRecord rec;
    ASSERT_TRUE(ReadStatusRecord("HostTest", rec));
    EXPECT_EQ(rec.pid, ::getpid());
    EXPECT_EQ(rec.sequence, 2u);
    EXPECT_EQ(rec.status.current_state, SERVICE_PAUSED);
    ::unsetenv("NOTIFY_SOCKET");
    // The observer refers to `seen`, which ends with this pass.
    SetStatusObserverForTest(nullptr);
  }
}

TEST(ServiceHost, ReportsNeedARegisteredHandlerAndAWritableRecord) {
  testing::TempRoot root;
  ResetServiceHostForTest();
  EXPECT_FALSE(SetServiceStatus(1, {}));
  EXPECT_EQ(RegisterServiceCtrlHandler("bad/name", nullptr), 0u);
  StatusHandle h = RegisterServiceCtrlHandler("HostTest", nullptr);
  // Once a handler is registered, a handle other than the one returned is still refused.
  EXPECT_FALSE(SetServiceStatus(h + 1, {}));
  std::filesystem::create_directories(root.path() / "run" / "HostTest.status");  // cannot be replaced
  EXPECT_FALSE(SetServiceStatus(h, {}));
  ResetServiceHostForTest();
}

TEST(ServiceHost, DispatcherRunsOnlyAnInstalledServiceNotRunningElsewhere) {
  testing::TempRoot root;
  bool ran = false;
  auto entry = [&](const std::vector<std::string>&) { ran = true; };
  EXPECT_EQ(RunServiceDispatcher(entry, {}), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  EXPECT_EQ(RunServiceDispatcher(entry, {"../x"}), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  EXPECT_EQ(RunServiceDispatcher(entry, {"Busy"}), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) << "not installed";
  ServiceConfig config;
  config.binary_path = QuoteProgramPath("/bin/true");
  ASSERT_EQ(CreateService("Busy", config), ERROR_SUCCESS);
  // The parent is a live process other than this one, and its real start time makes the record
  // count as current.
  StatusRecord other{"Busy", static_cast<int32_t>(::getppid()), ProcessStartTime(::getppid()), 1,
                     {16, SERVICE_RUNNING, 3, 0, 0, 0, 0}};
  ASSERT_TRUE(WriteStatusRecord(other));
  EXPECT_EQ(RunServiceDispatcher(entry, {"Busy"}), ERROR_SERVICE_ALREADY_RUNNING);
  EXPECT_FALSE(ran);
}

// The comparison is by file identity, so a path spelled differently or through a link also passes.
TEST(ServiceHost, ProgramPathIsTheRunningFile) {
  std::string path = ProgramFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

}  // namespace
}  // namespace qvnx::service
