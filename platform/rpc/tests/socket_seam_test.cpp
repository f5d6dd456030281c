// The RPC endpoints run on the net layer's sockets: its system-call seam makes them fail on demand, and
// its addresses take IPv6 as well as IPv4.

#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/win32_error.h"
#include "platform/net/socket_calls.h"
#include "platform/net/tcp_socket.h"
#include "platform/rpc/client.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/rpc_errors.h"
#include "platform/rpc/tests/rpc_fixture.h"

namespace qvnx::rpc {
namespace {

using testing::kTestClass;
using testing::kTestIid;
using testing::kTestService;
using testing::TestServer;

// The POSIX calls, of which the one chosen fails with the errno chosen (from the next call on).
class FailingCalls : public net::PosixSocketCalls {
 public:
  enum Call { kNone, kSocket, kConnect, kSend };
  // The errno is stored before the call, so a server thread that sees the new call chosen also
  // finds its errno. The failure lasts until the next Fail; Fail(kNone, 0) lets every call through
  // again, since no override asks about kNone.
  void Fail(Call call, int err) {
    err_.store(err);
    call_.store(call);
  }
  int Socket(int d, int t, int p) override { return Failed(kSocket) ? -1 : PosixSocketCalls::Socket(d, t, p); }
  int Connect(int fd, const sockaddr* a, socklen_t l) override {
    return Failed(kConnect) ? -1 : PosixSocketCalls::Connect(fd, a, l);
  }
  ssize_t Send(int fd, const void* d, size_t s) override { return Failed(kSend) ? -1 : PosixSocketCalls::Send(fd, d, s); }

 private:
  // Sets errno just before the override returns -1, as a real failing call would; when another
  // call is chosen, errno is left alone.
  bool Failed(Call call) const {
    if (call_.load() != call) return false;
    errno = err_.load();
    return true;
  }
  std::atomic<Call> call_{kNone};
  std::atomic<int> err_{0};
};

TEST(RpcSockets, FailingSocketCallsAreReportedAsTheirResults) {
  qvnx::testing::TempRoot root;
  FailingCalls calls;  // outlives the server's threads, which use it too
  net::ScopedSocketCalls scoped(&calls);
  const Destination local{kTestService, ""};
  std::unique_ptr<RemoteObject> object;

  calls.Fail(FailingCalls::kSocket, EMFILE);
  {
    Server refused;
    EXPECT_TRUE(FAILED(refused.Start(TestServer::DefaultOptions()))) << "no socket, no server";
  }
  // The socket failure is still on, so it does not matter whether anything listens on port 9.
  EXPECT_EQ(ConnectTcp("127.0.0.1", 9, 1000), -1);

  calls.Fail(FailingCalls::kNone, 0);
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);

  // The server is up by now, so only the failed connect can make it look absent.
  calls.Fail(FailingCalls::kConnect, ECONNREFUSED);
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, local, object), CO_E_SERVER_EXEC_FAILURE);

  calls.Fail(FailingCalls::kNone, 0);
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, local, object), S_OK);
  Values out;
  // Switched on only after the object exists, because creating it has to send a request too.
  calls.Fail(FailingCalls::kSend, EPIPE);
  EXPECT_EQ(object->Invoke("Echo", {int32_t{1}}, out), RPC_E_DISCONNECTED);
  // Sends work again here, so the second error comes from the connection's remembered state.
  calls.Fail(FailingCalls::kNone, 0);
  EXPECT_EQ(object->Invoke("Echo", {int32_t{1}}, out), RPC_E_DISCONNECTED) << "a broken connection stays broken";
}

TEST(RpcSockets, TcpConnectionsTakeIPv6AndIPv4) {
  for (const char* host : {"::1", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    std::vector<net::SocketAddress> addresses;
    // Port 0 lets the system pick a free port at Bind; LocalPort then tells the client which one.
    ASSERT_EQ(net::Resolve(host, 0, addresses), 0u);
    net::TcpSocket listener;
    ASSERT_EQ(listener.Create(addresses[0].family()), 0u);
    ASSERT_EQ(listener.Bind(addresses[0]), 0u);
    ASSERT_EQ(listener.Listen(1), 0u);
    // One thread is enough: the kernel completes the connection into the listen queue before
    // Accept is called.
    int fd = ConnectTcp(host, listener.LocalPort(), 2000);
    ASSERT_GE(fd, 0);
    net::TcpSocket accepted;
    EXPECT_EQ(listener.Accept(accepted, nullptr, 2000), 0u);
    net::Sys().Close(fd);
  }
}

}  // namespace
}  // namespace qvnx::rpc
