// The server side of the TLS socket, with our own client against it: Listen, Accept and the client
// certificate chosen by subject name from the certificate store.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <thread>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/snpp/ssl_socket.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/net/certificate_store.h"
#include "platform/net/net_errors.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace qvnx::net;
using qvnx::testing::GetTestCertificates;
using qvnx::testing::InstallInStore;

// Subject names by which the client certificates installed in SetUp are found in the store.
constexpr const char* kClient = "Quorvane Test Client";
constexpr const char* kUntrustedClient = "Untrusted Test Client";

void SetNetworkValue(std::string_view name, const std::string& value) {
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, kNetworkKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(name, value), ERROR_SUCCESS);
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A listening CSslSocket whose one Accept runs on a thread of its own; a secure connection answers
// "PING" with "PONG".
class Listener {
 public:
  // Returns 0 at the first step that fails, with the cause left in `listening`. The thread starts
  // only once the address is known, and a client may connect as soon as this returns 1: the kernel
  // queues the connection until Accept takes it.
  int Start(const char* subject, int client_certificate_required) {
    if (listening.Create(subject, 1, 0) != 1) return 0;
    const sockaddr_in any_port = Loopback(0);
    if (listening.Bind(&any_port, sizeof(any_port)) != 1) return 0;
    if (listening.Listen(5, client_certificate_required) != 1) return 0;
    int length = sizeof(address);
    // The socket was bound to port 0, so the port the system chose has to be asked for.
    if (listening.GetSockName(&address, &length) != 1) return 0;
    thread = std::thread([this] { Serve(); });
    return 1;
  }
  // Joins the accepting thread; Accept's result.
  int Finish() {
    // The check lets the destructor call this again after a test has. The join also makes the
    // results written by Serve visible here, so `accept_result`, `accepted_error` and `peer` are
    // to be read only after it. Without a started thread the result stays -1.
    if (thread.joinable()) thread.join();
    return accept_result;
  }
  // Destroying a std::thread that was not joined ends the program, so a test that leaves early
  // through an ASSERT must still join here.
  ~Listener() { Finish(); }

  CSslSocket listening;
  CSslSocket accepted;
  sockaddr_in address{};
  sockaddr_in peer{};
  int accept_result = -1;
  uint32_t accepted_error = 0;  // the new object's last error right after Accept

 private:
  void Serve() {
    int length = sizeof(peer);
    accept_result = listening.Accept(&accepted, &peer, &length);
    // Taken at once, since the Receive and Send below may change the last error.
    accepted_error = accepted.GetLastError();
    if (accept_result != 1) return;
    char buf[16];
    const int n = accepted.Receive(buf, sizeof(buf), 0);
    // Receive may give 0 or less, and a negative count turned into a string length would be huge.
    if (std::string(buf, n > 0 ? n : 0) == "PING\r\n") accepted.Send("PONG\r\n", 6, 0);
    accepted.Receive(buf, sizeof(buf), 0);  // until the client closes
    accepted.Close();
  }

  std::thread thread;
};

class SslSocketServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& certs = GetTestCertificates();
    SetNetworkValue(kExtraCaFileValue, certs.ca_file);
    const std::string store = CertificateStoreDirectory().string();  // the default, under the root
    InstallInStore(certs.server, store, "server");
    InstallInStore(certs.client, store, "client");
    // This certificate is in the store, so the client can find and send it, but its CA is not in
    // the trusted file, so the server turns it down.
    InstallInStore(certs.unknown_ca_client, store, "untrusted-client");
    SetDebugMask(kTraceSnpp);
  }
  void TearDown() override { SetDebugMask(0); }

  // Compares only the beginning, so a trace may go on with details the test does not name.
  bool Traced(const std::string& start) {
    for (const auto& r : sink.Records()) {
      if (r.text.rfind(start, 0) == 0) return true;
    }
    return false;
  }

  qvnx::testing::TempRoot root;
  qvnx::eventlog::MemoryEventSink sink;
};

TEST_F(SslSocketServerTest, ClientMeetsListenWithAndWithoutARequiredCertificate) {
  struct Case {
    const char* label;
    int required;
    const char* client_subject;
    int want_connect;  // -1: either (TLS 1.3 lets the client finish before the server judges it)
    uint32_t client_error;
    int want_accept;
    uint32_t accept_error;
  };
  // Where the client itself gives up, the two ends report different errors. With none configured
  // the client says SEC_I_INCOMPLETE_CREDENTIALS and the server SEC_E_INCOMPLETE_CREDENTIALS. With
  // "Nobody" the client finds no certificate and the server just sees the handshake closed.
  const Case cases[] = {
      {"not required, none sent", 0, nullptr, 1, 0, 1, 0},
      {"not required, one configured", 0, kClient, 1, 0, 1, 0},
      {"required and sent", 1, kClient, 1, 0, 1, 0},
      {"required, none configured", 1, nullptr, 0, SEC_I_INCOMPLETE_CREDENTIALS, 0, SEC_E_INCOMPLETE_CREDENTIALS},
      {"required, sent by an untrusted CA", 1, kUntrustedClient, -1, 0, 0, CERT_E_CHAINING},
      {"client certificate not in the store", 0, "Nobody", 0, SEC_E_NO_CREDENTIALS, 0, kErrorClosedInHandshake},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Listener server;
    ASSERT_EQ(server.Start("localhost", c.required), 1) << std::hex << server.listening.GetLastError();
    CSslSocket client;
    ASSERT_EQ(client.Create(c.client_subject, 0, 0), 1);
    const int connected = client.Connect(&server.address, sizeof(server.address), "localhost");
    if (c.want_connect >= 0) {
      EXPECT_EQ(connected, c.want_connect);
      EXPECT_EQ(client.GetLastError(), c.client_error) << std::hex << client.GetLastError();
    }
    // Only an accepted connection answers. The exchange shows that data passes both ways, not just
    // that the handshake returned 1.
    if (c.want_accept == 1) {
      ASSERT_EQ(client.Send("PING\r\n", 6, 0), 6);
      char buf[16];
      const int n = client.Receive(buf, sizeof(buf), 0);
      EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "PONG\r\n");
    }
    // This has to come before Finish: after its answer Serve waits in Receive for the client to
    // close, and Finish waits for Serve.
    client.Close();
    EXPECT_EQ(server.Finish(), c.want_accept);
    // A failed handshake leaves its error on both the listening socket and the new one.
    EXPECT_EQ(server.listening.GetLastError(), c.accept_error) << std::hex << server.listening.GetLastError();
    EXPECT_EQ(server.accepted_error, c.accept_error);
    // The peer's address is filled in even in the rows where the handshake fails.
    EXPECT_EQ(server.peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  }
}

TEST_F(SslSocketServerTest, ListenNeedsItsOwnCertificateAndABoundSocket) {
  const sockaddr_in any_port = Loopback(0);
  // An empty subject and one that no stored certificate has. Create and Bind still succeed, and
  // the missing certificate shows only at Listen.
  for (const char* subject : {"", "nobody.example"}) {
    CSslSocket server;
    ASSERT_EQ(server.Create(subject, 1, 0), 1);
    ASSERT_EQ(server.Bind(&any_port, sizeof(any_port)), 1);
    EXPECT_EQ(server.Listen(5, 0), 0) << subject;
    EXPECT_EQ(server.GetLastError(), SEC_E_NO_CREDENTIALS) << subject;
  }

  // A store whose key file others may read: the certificate is refused, and the trace says why.
  const std::string loose = (root.path() / "loose").string();
  InstallInStore(GetTestCertificates().server, loose, "server", 0644);
  SetNetworkValue(kCertificateStoreValue, loose);
  // Drops the earlier traces, so the one looked for below comes from this Listen.
  sink.Clear();
  CSslSocket refused;
  ASSERT_EQ(refused.Create("localhost", 1, 0), 1);
  ASSERT_EQ(refused.Bind(&any_port, sizeof(any_port)), 1);
  EXPECT_EQ(refused.Listen(5, 0), 0);
  EXPECT_EQ(refused.GetLastError(), SEC_E_NO_CREDENTIALS);
  EXPECT_TRUE(Traced("Certificate localhost: key refused in " + loose));

  // The same certificate with a private key is accepted from the setting's store; the socket must be
  // bound first, and only a listening socket accepts.
  InstallInStore(GetTestCertificates().server, loose, "server", 0600);
  CSslSocket unbound;
  ASSERT_EQ(unbound.Create("localhost", 1, 0), 1);
  EXPECT_EQ(unbound.Listen(5, 0), 0);
  EXPECT_EQ(unbound.GetLastError(), WSAEINVAL);
  CSslSocket idle;
  ASSERT_EQ(idle.Create("localhost", 1, 0), 1);
  CSslSocket other;
  // This socket was never bound and never listened, so Accept returns at once with an error and
  // does not wait for a client.
  EXPECT_EQ(idle.Accept(&other, nullptr, nullptr), 0);
  EXPECT_EQ(idle.GetLastError(), WSAEINVAL);
}

}  // namespace
