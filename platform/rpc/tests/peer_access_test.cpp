// Who is served over the local socket: the rule itself, and the kernel's credentials at work with a
// caller of another account (a forked child that drops to "nobody" when the tests run as root; when they
// do not, the server is told not to serve its own account, which leaves the same check to decide).

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/rpc/messages.h"
#include "platform/rpc/peer_access.h"
#include "platform/rpc/tests/rpc_fixture.h"

namespace qvnx::rpc {
namespace {

TEST(PeerAccess, RootOwnAccountAndGroupMembersAreServed) {
  AccessPolicy with_group;
  with_group.group_found = true;
  with_group.group = 500;
  with_group.own_uid = 900;
  AccessPolicy no_group = with_group;
  no_group.group_found = false;
  AccessPolicy not_own = with_group;
  not_own.serve_own_uid = false;
  struct Case {
    const char* label;
    PeerCredentials peer;
    const AccessPolicy& policy;
    bool want;
  } cases[] = {
      {"root", {1, 0, 0, {}}, no_group, true},
      {"the server's own account", {1, 900, 900, {}}, no_group, true},
      {"own account not served on request", {1, 900, 900, {}}, not_own, false},
      {"primary group", {1, 1000, 500, {}}, with_group, true},
      {"supplementary group", {1, 1000, 1000, {20, 500}}, with_group, true},
      {"other groups only", {1, 1000, 1000, {20, 501}}, with_group, false},
      {"group missing on this machine", {1, 1000, 500, {500}}, no_group, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PeerAllowed(c.peer, c.policy), c.want) << c.label;

  EXPECT_FALSE(MakeAccessPolicy("qvnx-no-such-group-here").group_found);
  AccessPolicy root_group = MakeAccessPolicy("root");
  EXPECT_TRUE(root_group.group_found);
  EXPECT_EQ(root_group.group, 0u);
  EXPECT_EQ(root_group.own_uid, ::geteuid());
}

TEST(PeerAccess, CredentialsComeFromTheKernel) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  PeerCredentials peer;
  ASSERT_TRUE(ReadPeerCredentials(fds[0], peer));
  EXPECT_EQ(peer.uid, ::geteuid());
  EXPECT_EQ(peer.gid, ::getegid());
  EXPECT_EQ(peer.pid, ::getpid());
  ::close(fds[0]);
  ::close(fds[1]);
}

// The account a forked caller runs under: "nobody" when the tests run as root, else the tests' own.
struct Caller {
  uid_t uid;
  gid_t gid;
};
Caller OtherCaller() { return ::geteuid() == 0 ? Caller{65534, 65534} : Caller{::geteuid(), ::getegid()}; }

std::string GroupName(gid_t gid) {
  group* g = ::getgrgid(gid);
  return g != nullptr ? g->gr_name : "";
}

// Connects from a forked child running as `caller` and returns the greeting it read ("" when it could
// not connect). The child uses system calls only (the parent has threads).
std::string GreetingSeenBy(const Caller& caller, const std::filesystem::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(caller.gid) != 0 || ::setuid(caller.uid) != 0)) {
      ::_exit(2);
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
    // One greeting frame: the server keeps a served connection open for requests.
    unsigned char buf[512];
    size_t have = 0;
    size_t want = kFrameHeaderBytes;
    while (have < want) {
      ssize_t n = ::read(fd, buf + have, want - have);
      if (n <= 0) ::_exit(4);
      have += static_cast<size_t>(n);
      if (have == kFrameHeaderBytes) {
        size_t length = (size_t{buf[0]} << 24) | (size_t{buf[1]} << 16) | (size_t{buf[2]} << 8) | buf[3];
        if (length > sizeof buf - kFrameHeaderBytes) ::_exit(5);
        want += length;
      }
    }
    if (::write(pipe_fds[1], buf, have) != static_cast<ssize_t>(have)) ::_exit(6);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string bytes;
  char buf[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return bytes;
}

HRESULT GreetingResult(const std::string& bytes) {
  HRESULT hr = E_FAIL;
  if (bytes.size() <= kFrameHeaderBytes || !DecodeGreeting(bytes.substr(kFrameHeaderBytes), hr)) {
    return MakeHResult(0xDEADBEEF);  // no greeting at all
  }
  return hr;
}

TEST(PeerAccess, ACallerOutsideTheGroupIsRefused) {
  qvnx::testing::TempRoot root;
  const Caller caller = OtherCaller();
  if (::geteuid() == 0) {
    std::cout << "running as root: the caller is uid/gid 65534 in a forked child\n";
  } else {
    std::cout << "not root: the caller is this account, which the server is told not to serve by itself\n";
  }
  const std::string caller_group = GroupName(caller.gid);
  if (caller_group.empty()) GTEST_SKIP() << "gid " << caller.gid << " has no group name on this machine";

  struct Case {
    const char* label;
    std::string group;
    HRESULT want;
  } cases[] = {
      {"the caller's group is the configured one", caller_group, S_OK},
      {"the configured group does not exist", "qvnx-no-such-group-here", E_ACCESSDENIED},
      {"another group", caller.gid == 0 ? "daemon" : "root", E_ACCESSDENIED},
  };
  for (const Case& c : cases) {
    ServerOptions options = testing::TestServer::DefaultOptions();
    options.access = MakeAccessPolicy(c.group);
    options.access.serve_own_uid = false;
    testing::TestServer t(options);
    ASSERT_EQ(t.started(), S_OK) << c.label;
    // Let the other account reach the socket at all: the check under test is the server's own.
    ::chmod(root.path().c_str(), 0711);
    ::chmod((root.path() / "run").c_str(), 0711);
    ::chmod(t.server().socket_path().c_str(), 0666);
    EXPECT_EQ(GreetingResult(GreetingSeenBy(caller, t.server().socket_path())), c.want) << c.label;
    EXPECT_EQ(t.state().live.load(), 0);
  }
}

}  // namespace
}  // namespace qvnx::rpc
