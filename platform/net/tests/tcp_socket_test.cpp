/*
 * Exercises TcpSocket over real loopback connections and, for errors that a healthy system does
 * not produce on demand, through a replaced layer of socket calls. Peers run as handlers of a
 * LoopbackServer while the test body drives the client; only the listening test plays both ends
 * itself. Failures are expected as Winsock-style codes, either returned directly or, for Send and
 * Receive, put in `error` beside a result of -1. Time-outs that should pass are short, and those
 * that should not are generous.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/net/net_errors.h"
#include "platform/net/socket_calls.h"
#include "platform/sync/cancel.h"
#include "tests/support/loopback_server.h"

namespace qvnx::net {
namespace {

using testing::LoopbackServer;
using testing::PeerConnection;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  // `port` is in host byte order. A failure is recorded but does not end the test, since ASSERT
  // cannot be used in a function that returns a value.
  EXPECT_EQ(ResolveIPv4("127.0.0.1", port, addr), 0u);
  return addr;
}

TEST(TcpSocket, SendsReceivesAndCountsWaitingBytes) {
  LoopbackServer server([](PeerConnection& peer) {
    std::string line;
    if (peer.ReadLine(line)) peer.Write("echo " + line + "\r\n");
    peer.ReadLine(line);  // holds the connection until the client closes
  });
  TcpSocket socket;
  ASSERT_EQ(socket.Create(), 0u);
  ASSERT_EQ(socket.Connect(Loopback(server.port()), 2000), 0u);
  uint32_t error = 0;
  ASSERT_EQ(socket.Send("PAGE 123\r\n", 10, 2000, &error), 10);
  // The count below covers only what has already arrived, so the answer has to be waited for.
  ASSERT_EQ(socket.WaitReadable(2000), 0u);
  uint32_t waiting = 0;
  ASSERT_EQ(socket.PendingBytes(&waiting), 0u);
  // "echo " is 5 bytes, "PAGE 123" 8 and the line ending 2, together 15.
  EXPECT_EQ(waiting, 15u);
  char buf[64];
  // Counting consumed nothing: all 15 bytes are still there to be read.
  int n = socket.Receive(buf, sizeof(buf), 2000, &error);
  ASSERT_EQ(n, 15) << "error " << error;
  EXPECT_EQ(std::string(buf, n), "echo PAGE 123\r\n");
}

TEST(TcpSocket, ReportsTimeOutEndOfStreamAndRefusal) {
  LoopbackServer silent([](PeerConnection& peer) {
    std::string line;
    peer.ReadLine(line, 3000);  // reads the client's "bye" and closes
  });
  TcpSocket socket;
  ASSERT_EQ(socket.Create(), 0u);
  ASSERT_EQ(socket.Connect(Loopback(silent.port()), 2000), 0u);
  char buf[16];
  uint32_t error = 0;
  // The server waits up to 3000 ms for a line, so the connection is still open and silent when
  // these 100 ms run out.
  EXPECT_EQ(socket.Receive(buf, sizeof(buf), 100, &error), -1);
  EXPECT_EQ(error, WSAETIMEDOUT);
  ASSERT_EQ(socket.Send("bye\n", 4, 1000, &error), 4);
  // An orderly end is 0 without an error code, which keeps it apart from the -1 of the time-out
  // above.
  EXPECT_EQ(socket.Receive(buf, sizeof(buf), 3000, &error), 0) << "peer closed: end of stream";

  // Nobody listens on this port, so the system refuses the connection instead of letting the 2000
  // ms pass.
  const uint16_t closed_port = testing::PickFreePort();
  TcpSocket refused;
  ASSERT_EQ(refused.Create(), 0u);
  EXPECT_EQ(refused.Connect(Loopback(closed_port), 2000), WSAECONNREFUSED);
}

TEST(TcpSocket, ListensOnlyWhenBoundAndAcceptsIntoAnotherSocket) {
  TcpSocket listener;
  ASSERT_EQ(listener.Create(), 0u);
  EXPECT_EQ(listener.Listen(5), WSAEINVAL) << "an unbound socket would listen on every address";
  // Port 0 lets the system choose a free one; LocalAddress then tells which, and the client below
  // connects to it.
  ASSERT_EQ(listener.Bind(Loopback(0)), 0u);
  ASSERT_EQ(listener.Listen(5), 0u);
  sockaddr_in bound{};
  ASSERT_EQ(listener.LocalAddress(&bound), 0u);
  ASSERT_NE(bound.sin_port, 0);
  TcpSocket accepted;
  // A limit of 0 only looks for a waiting connection, and the caller's address may be left out.
  EXPECT_EQ(listener.Accept(accepted, nullptr, 0), WSAETIMEDOUT) << "nobody is calling yet";

  TcpSocket client;
  ASSERT_EQ(client.Create(), 0u);
  // The system completes the connection from the listen queue, before Accept is called, so one
  // thread can play both ends.
  ASSERT_EQ(client.Connect(bound, 2000), 0u);
  sockaddr_in peer{};
  ASSERT_EQ(listener.Accept(accepted, &peer, 2000), 0u);
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  uint32_t error = 0;
  ASSERT_EQ(client.Send("hello", 5, 2000, &error), 5);
  char buf[8];
  ASSERT_EQ(accepted.Receive(buf, sizeof(buf), 2000, &error), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
}

// A thread whose cancel is requested (a stopping service) stops waiting for its peer at once, as on a
// time-out; the same wait without the cancel scope takes the answer that comes a second later.
TEST(TcpSocket, ACancelledWaitEndsAtOnce) {
  LoopbackServer late([](PeerConnection& peer) {
    // The client sends nothing in this test, so this just lets a second pass.
    peer.WaitForClient(1000);
    peer.Write("late\r\n");
    std::string line;
    peer.ReadLine(line, 30000);  // holds the connection until the client closes
  });
  TcpSocket socket;
  ASSERT_EQ(socket.Create(), 0u);
  ASSERT_EQ(socket.Connect(Loopback(late.port()), 2000), 0u);
  sync::Event stop;
  stop.Set();
  {
    const sync::CancelScope scope(&stop);
    // Had the cancel been ignored, the answer would arrive after about a second and the result
    // would be 0, so a time-out code here can only come from the cancel.
    EXPECT_EQ(socket.WaitReadable(30000), WSAETIMEDOUT);
  }
  EXPECT_EQ(socket.WaitReadable(30000), 0u) << "no scope: the wait sees the answer";
}

// Socket calls that fail one chosen call with a chosen errno.
class FailingCalls : public PosixSocketCalls {
 public:
  enum Call { kSocket, kConnect, kPoll, kSend, kRecv, kIoctl };
  FailingCalls(Call call, int err) : call_(call), err_(err) {}
  int Socket(int d, int t, int p) override { return Fail(kSocket) ? -1 : PosixSocketCalls::Socket(d, t, p); }
  int Connect(int fd, const sockaddr* a, socklen_t l) override {
    // Leaves the caller with a pending connect it must poll for. A real loopback connect could
    // complete at once and never reach Poll.
    if (call_ == kPoll) {  // a connect that is still in progress when the wait ends
      errno = EINPROGRESS;
      return -1;
    }
    return Fail(kConnect) ? -1 : PosixSocketCalls::Connect(fd, a, l);
  }
  int Poll(pollfd* f, nfds_t n, int t) override {
    // 0 is how poll() reports that its time ran out. It sets no errno, so `err_` plays no part in
    // this case.
    if (call_ == kPoll) return 0;
    return PosixSocketCalls::Poll(f, n, t);
  }
  ssize_t Send(int fd, const void* d, size_t s) override { return Fail(kSend) ? -1 : PosixSocketCalls::Send(fd, d, s); }
  ssize_t Recv(int fd, void* b, size_t s) override { return Fail(kRecv) ? -1 : PosixSocketCalls::Recv(fd, b, s); }
  int BytesReadable(int fd, int* c) override { return Fail(kIoctl) ? -1 : PosixSocketCalls::BytesReadable(fd, c); }

 private:
  // Sets errno just before the caller returns -1, so the chosen value is what the socket code
  // reads. A failing call never reaches the system.
  bool Fail(Call call) const {
    if (call != call_) return false;
    errno = err_;
    return true;
  }
  Call call_;
  int err_;
};

TEST(TcpSocket, ReportsEachFailingCallAsItsSocketError) {
  LoopbackServer server([](PeerConnection& peer) {
    std::string line;
    peer.ReadLine(line, 2000);
  });
  struct Case {
    const char* label;
    FailingCalls::Call call;
    int err;
    uint32_t want;
  };
  // EPIPE on a send and ECONNRESET on a receive both mean the peer is gone and share one code.
  const Case cases[] = {
      {"no descriptors", FailingCalls::kSocket, EMFILE, WSAEMFILE},
      {"network unreachable", FailingCalls::kConnect, ENETUNREACH, WSAENETUNREACH},
      {"connect never completes", FailingCalls::kPoll, 0, WSAETIMEDOUT},
      {"peer reset on send", FailingCalls::kSend, EPIPE, WSAECONNRESET},
      {"reset on receive", FailingCalls::kRecv, ECONNRESET, WSAECONNRESET},
      {"ioctl fails", FailingCalls::kIoctl, EBADF, WSAEBADF},
  };
  for (const Case& c : cases) {
    FailingCalls calls(c.call, c.err);
    // Declared between `calls` and `socket`: destruction runs in reverse, so the socket is closed
    // while the replaced calls still exist.
    ScopedSocketCalls scoped(&calls);
    TcpSocket socket;
    // `got` keeps the first error and each later step runs only while it is 0, so a case ends at
    // the call it makes fail.
    uint32_t got = socket.Create();
    if (got == 0) got = socket.Connect(Loopback(server.port()), 50);
    uint32_t error = 0;
    char buf[8];
    if (got == 0 && socket.Send("x\n", 2, 1000, &error) < 0) got = error;
    // The server sends nothing, so a time-out is the normal outcome here. It is passed over so
    // that the ioctl case reaches PendingBytes.
    if (got == 0 && socket.Receive(buf, sizeof(buf), 0, &error) < 0 && error != WSAETIMEDOUT) got = error;
    uint32_t waiting = 0;
    if (got == 0) got = socket.PendingBytes(&waiting);
    EXPECT_EQ(got, c.want) << c.label;
  }
}

TEST(TcpSocket, ResolvesNamesAndDottedAddressesOnly) {
  struct Case {
    std::string host;
    uint32_t want;
    const char* address;
  };
  // Malformed names give the same code as a well-formed one that does not resolve; names under
  // .invalid are reserved never to exist. A null address skips the address check.
  const Case cases[] = {
      {"localhost", 0, "127.0.0.1"},
      {"127.0.0.1", 0, "127.0.0.1"},
      {"", WSAHOST_NOT_FOUND, nullptr},
      {"bad host", WSAHOST_NOT_FOUND, nullptr},
      {"host\r\nQUIT", WSAHOST_NOT_FOUND, nullptr},
      {"-leading.example", WSAHOST_NOT_FOUND, nullptr},
      {"no-such-host.invalid", WSAHOST_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    sockaddr_in addr{};
    EXPECT_EQ(ResolveIPv4(c.host, 444, addr), c.want) << c.host;
    if (c.address) {
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
      EXPECT_EQ(std::string(text), c.address) << c.host;
      // The port was given in host order and is stored in network order.
      EXPECT_EQ(ntohs(addr.sin_port), 444) << c.host;
    }
  }
}

TEST(TcpSocket, TellsHostNamesFromOtherText) {
  // A DNS label holds at most 63 characters, so 64 is the first length that is too long.
  const std::string long_label(64, 'a');
  struct Case {
    std::string name;
    bool want;
  };
  // Address literals count as host names here, IPv6 included. Hyphens are allowed inside a label
  // but not at either end, and an empty label is refused.
  const Case cases[] = {
      {"mail.example.org", true}, {"10.1.2.3", true},      {"::1", true},
      {"a-b.c", true},            {"", false},             {"a..b", false},
      {"-a.b", false},            {"a-.b", false},         {"a/b", false},
      {"a b", false},             {long_label, false},     {"a@b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidHostName(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace qvnx::net
