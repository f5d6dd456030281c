/*
 * Runs TlsClient against loopback TLS servers that present test certificates, covering certificate
 * checks, handshake failures, the server name sent, data transfer and the end of a session. The
 * fixture first stores the test CA file in the registry; its Connect then opens the TCP socket and
 * runs the handshake on that descriptor. One socket and one session object serve several
 * connections in a test, so each connection is closed before the next begins. A completed
 * handshake says nothing about trust, which is why the certificate checks are separate calls.
 */
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <ctime>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/base/win32_error.h"
#include "platform/net/net_errors.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace qvnx::net {
namespace {

using testing::CertPair;
using testing::GetTestCertificates;
using testing::LoopbackServer;
using testing::PeerConnection;
using testing::ServerTls;

// AddTrustToContext reads this value afresh on each call, so a test can switch trust between
// connections. A failed ASSERT leaves only this helper; the calling test goes on.
void SetExtraCaFile(const std::string& file) {
  registry::RegKey key;
  ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, kNetworkKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(kExtraCaFileValue, file), ERROR_SUCCESS);
}

ServerTls Tls(const CertPair& pair) { return ServerTls{pair.cert_file, pair.key_file, false}; }

// Holds the connection open until the client goes away (or stays silent for 3 seconds).
void Idle(PeerConnection& peer) {
  std::string chunk;
  while (peer.ReadSome(chunk, 65536, 3000)) {
  }
}

class TlsClientTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so the temporary root is in place before the registry
  // is written.
  void SetUp() override { SetExtraCaFile(GetTestCertificates().ca_file); }

  // Connects `tcp` to the server and runs the handshake for `name`.
  uint32_t Connect(const LoopbackServer& server, const std::string& name, TlsOptions options = {}) {
    sockaddr_in addr{};
    // Setup errors are recorded without stopping, because this function returns the handshake's
    // code; the handshake is tried in any case.
    EXPECT_EQ(ResolveIPv4("127.0.0.1", server.port(), addr), 0u);
    EXPECT_EQ(tcp.Create(), 0u);
    EXPECT_EQ(tcp.Connect(addr, 2000), 0u);
    return tls.Handshake(tcp.fd(), name, options);
  }

  testing::TempRoot root;
  TcpSocket tcp;
  // Declared after `tcp` and so destroyed before it: the session borrows the socket's descriptor
  // and must not outlive it.
  TlsClient tls;
};

TEST_F(TlsClientTest, JudgesEachCertificateFactOnItsOwn) {
  const auto& certs = GetTestCertificates();
  struct Case {
    const char* label;
    CertPair pair;
    std::string trust;
    LeafValidity validity;
    ChainStatus chain;
    bool host_matches;
    RevocationStatus revocation;
  };
  // Each row spoils at most one property, to show that the checks do not leak into each other: the
  // revoked certificate still has a trusted chain, and the wrong host leaves chain and dates
  // valid. Expiry is the exception and shows twice, since the chain check looks at dates too.
  // Without a CRL the revocation state is unknown, not good.
  const Case cases[] = {
      {"valid", certs.server, certs.ca_with_crl_file, LeafValidity::kValid, ChainStatus::kTrusted, true,
       RevocationStatus::kGood},
      {"valid without a CRL", certs.server, certs.ca_file, LeafValidity::kValid, ChainStatus::kTrusted, true,
       RevocationStatus::kUnknown},
      {"expired", certs.expired, certs.ca_file, LeafValidity::kExpired, ChainStatus::kExpired, true,
       RevocationStatus::kUnknown},
      {"wrong host", certs.wrong_host, certs.ca_file, LeafValidity::kValid, ChainStatus::kTrusted, false,
       RevocationStatus::kUnknown},
      {"unknown CA", certs.unknown_ca, certs.ca_file, LeafValidity::kValid, ChainStatus::kUnknownIssuer, true,
       RevocationStatus::kUnknown},
      {"revoked", certs.revoked, certs.ca_with_crl_file, LeafValidity::kValid, ChainStatus::kTrusted, true,
       RevocationStatus::kRevoked},
      {"test CA not trusted", certs.server, "", LeafValidity::kValid, ChainStatus::kUnknownIssuer, true,
       RevocationStatus::kUnknown},
  };
  for (const Case& c : cases) {
    // An empty `trust` counts as no extra file, so only the system store remains and the test CA
    // becomes an unknown issuer.
    SetExtraCaFile(c.trust);
    LoopbackServer server(Idle, Tls(c.pair));
    // Succeeds even for the expired, revoked and untrusted certificates.
    ASSERT_EQ(Connect(server, "localhost"), 0u) << c.label;
    ASSERT_TRUE(tls.HasPeerCertificate()) << c.label;
    time_t not_after = 0;
    EXPECT_EQ(tls.CheckLeafValidity(time(nullptr), &not_after), c.validity) << c.label;
    if (c.validity == LeafValidity::kExpired) {
      EXPECT_EQ(not_after, 1577923200) << "2020-01-02 00:00:00 UTC";
    }
    int code = 0;
    EXPECT_EQ(tls.VerifyChain(&code), c.chain) << c.label << ": library code " << code;
    EXPECT_EQ(tls.MatchesHost("localhost"), c.host_matches) << c.label;
    EXPECT_EQ(tls.MatchesHost("127.0.0.1"), c.host_matches) << c.label;
    EXPECT_FALSE(tls.MatchesHost("127.0.0.2")) << c.label;
    EXPECT_EQ(tls.CheckRevocation(), c.revocation) << c.label;
    // The close notification needs the open socket, so this comes before Close.
    tls.Shutdown(500);
    tcp.Close();
  }
}

TEST_F(TlsClientTest, HandshakeFailuresHaveDistinctResults) {
  const auto& certs = GetTestCertificates();
  {
    LoopbackServer closes([](PeerConnection& peer) {
      std::string hello;
      // Reading first matters: closing a socket with unread bytes can send a reset, which the
      // client would see as a socket error instead of an orderly end.
      peer.ReadSome(hello);  // the client hello, then an orderly close
      peer.Close();
    });
    EXPECT_EQ(Connect(closes, "localhost"), kErrorClosedInHandshake);
    // No Shutdown is needed after a failed handshake, since the next Handshake drops whatever
    // session is left.
    tcp.Close();
  }
  {
    ServerTls asks = Tls(certs.server);
    asks.request_client_certificate = true;
    LoopbackServer server(Idle, asks);
    // The default options hold no identity, so there is nothing to answer the request with.
    EXPECT_EQ(Connect(server, "localhost"), SEC_I_INCOMPLETE_CREDENTIALS);
    tcp.Close();
  }
  {
    LoopbackServer silent(Idle);  // plain server: never answers the client hello
    TlsOptions options;
    // Well below the 3000 ms that Idle waits, so the client gives up while the server still holds
    // the connection.
    options.handshake_timeout_ms = 200;
    EXPECT_EQ(Connect(silent, "localhost", options), WSAETIMEDOUT);
    tcp.Close();
  }
  {
    LoopbackServer garbage([](PeerConnection& peer) {
      // The second and third bytes of a TLS record header are its version, here 0x7878. Idle then
      // keeps the connection open, so the client reports the bytes and not a close.
      peer.Write(std::string(64, 'x'));
      Idle(peer);
    });
    EXPECT_EQ(Connect(garbage, "localhost"), SEC_E_ALGORITHM_MISMATCH) << "not a TLS record: wrong version";
    tcp.Close();
  }
}

TEST_F(TlsClientTest, SendsTheServerNameOnlyForHostNames) {
  const auto& certs = GetTestCertificates();
  // The server name of each session, in order, as the server's thread saw it.
  std::mutex lock;
  // Declared before the server, like the mutex, and so destroyed after it: the handler uses them
  // by reference from another thread.
  std::condition_variable arrived;
  std::vector<std::string> seen;
  LoopbackServer server(
      [&](PeerConnection& peer) {
        {
          std::lock_guard<std::mutex> hold(lock);
          seen.push_back(peer.ServerName());
        }
        // Notified after the inner block has released the mutex, so the woken thread can take it
        // at once.
        arrived.notify_all();
        Idle(peer);
      },
      Tls(certs.server));
  const char* names[] = {"localhost", "127.0.0.1"};
  for (size_t i = 0; i < std::size(names); ++i) {
    ASSERT_EQ(Connect(server, names[i]), 0u);
    tls.Shutdown(500);
    tcp.Close();
    // The client's handshake can finish before the server's handler has run. The predicate also
    // covers a name that was stored before this wait began.
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(arrived.wait_for(hold, std::chrono::seconds(10), [&] { return seen.size() > i; })) << names[i];
    EXPECT_EQ(seen[i], std::string(names[i]) == "localhost" ? "localhost" : "") << names[i];
  }
}

TEST_F(TlsClientTest, CarriesDataBothWaysAndHoldsWhatArrived) {
  const auto& certs = GetTestCertificates();
  LoopbackServer server(
      [](PeerConnection& peer) {
        std::string got;
        // The answer is sent only once every byte has arrived, so receiving it proves the large
        // write got through whole.
        if (!peer.ReadExact(40000, got)) return;
        peer.Write("first\r\n");
        peer.Write("second\r\n");
        Idle(peer);
      },
      Tls(certs.server));
  ASSERT_EQ(Connect(server, "localhost"), 0u);
  uint32_t error = 0;
  // More than one record can hold: 16384 + 16384 + 7232 bytes.
  const std::string big(40000, 'a');
  ASSERT_EQ(tls.Write(big.data(), big.size(), 2000, &error), 40000) << error;

  std::string received;
  // Smaller than the 7-byte record "first\r\n" on purpose: the first read takes 4 bytes and leaves
  // 3 decrypted in the session.
  char buf[4];
  size_t count = 0;
  ASSERT_EQ(tls.Read(buf, sizeof(buf), 2000, &count, &error), ReadStatus::kData) << error;
  received.append(buf, count);
  EXPECT_EQ(tls.BufferedPlaintext(), 3u) << "rest of the first record";
  EXPECT_TRUE(tls.HasBufferedData());
  // 7 + 8 bytes for the two lines. A read may return fewer than 4 bytes, so the loop goes by the
  // total.
  while (received.size() < 15) {
    ReadStatus status = tls.Read(buf, sizeof(buf), 2000, &count, &error);
    ASSERT_EQ(status, ReadStatus::kData) << error;
    received.append(buf, count);
  }
  EXPECT_EQ(received, "first\r\nsecond\r\n");
  // Everything is delivered and the server is idle, so this returns at once instead of waiting.
  EXPECT_EQ(tls.ReadAvailable(buf, sizeof(buf), &count, &error), ReadStatus::kWouldBlock);
}

TEST_F(TlsClientTest, SeesTheEndOfTheSession) {
  const auto& certs = GetTestCertificates();
  LoopbackServer server([](PeerConnection& peer) { peer.Close(); }, Tls(certs.server));
  ASSERT_EQ(Connect(server, "localhost"), 0u);
  char buf[16];
  size_t count = 0;
  uint32_t error = 0;
  // The peer's Close ends TLS with a close_notify, which is told apart from a connection that
  // merely stops (kEndOfStream).
  EXPECT_EQ(tls.Read(buf, sizeof(buf), 2000, &count, &error), ReadStatus::kClosedNotify);
}

}  // namespace
}  // namespace qvnx::net
