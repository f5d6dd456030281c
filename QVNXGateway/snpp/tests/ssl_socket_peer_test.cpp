/*
 * Runs CSslSocket as a TLS client against a loopback server whose side of the talk is a callback
 * on another thread. The tests cover which certificate fault is reported first, which error a
 * failed connection leaves, how received records are handed out or held, and how long data is cut
 * into records. The fixture's one socket is created and connected through Connect, and must be
 * closed before it is used again. The trusted CA file comes from a registry value, so it has to be
 * set before connecting.
 */
#include "QVNXGateway/snpp/ssl_socket.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "QVNXGateway/events/event_writers.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/net/net_errors.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace qvnx::net;
using qvnx::testing::CertPair;
using qvnx::testing::GetTestCertificates;
using qvnx::testing::LoopbackServer;
using qvnx::testing::PeerConnection;
using qvnx::testing::ServerTls;

// A failed ASSERT leaves only this helper: the test is marked failed but runs on.
void SetExtraCaFile(const std::string& file) {
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, kNetworkKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(kExtraCaFileValue, file), ERROR_SUCCESS);
}

ServerTls Tls(const CertPair& pair) { return ServerTls{pair.cert_file, pair.key_file, false}; }

// Throws away what arrives until a read fails, which keeps the server's end open while the client
// checks its results.
void Idle(PeerConnection& peer) {
  std::string chunk;
  while (peer.ReadSome(chunk, 65536, 3000)) {
  }
}

class SslSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetExtraCaFile(GetTestCertificates().ca_file);
    // Without this bit the socket's traces would not reach the sink that Traced and the expiry
    // test search. TearDown clears it again for the tests that follow.
    SetDebugMask(kTraceSnpp);
  }
  void TearDown() override { SetDebugMask(0); }

  // Gives Connect's own result, 1 or 0, so a test can expect a failure. The steps before it use
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  int Connect(const LoopbackServer& server, const char* name, const char* subject = nullptr) {
    EXPECT_EQ(socket.Create(subject, 0, 0), 1);
    return ConnectPort(server.port(), name);
  }
  int ConnectPort(uint16_t port, const char* name) {
    sockaddr_in addr{};
    EXPECT_EQ(ResolveIPv4("127.0.0.1", port, addr), 0u);
    return socket.Connect(&addr, sizeof(addr), name);
  }
  // Waits until IOCtl(FIONREAD) reports at least `count` bytes.
  uint32_t WaitForBytes(uint32_t count) {
    uint32_t waiting = 0;
    // 200 tries of 10 ms make about two seconds. The last count is returned even when it is too
    // small, so a caller that depends on it has to check it.
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(socket.IOCtl(FIONREAD, &waiting), 0);
      if (waiting >= count) break;
      usleep(10000);
    }
    return waiting;
  }
  bool Traced(const std::string& text) {
    for (const auto& r : sink.Records()) {
      if (r.text == text) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the socket and the sink are gone before the
  // temporary root they ran under.
  qvnx::testing::TempRoot root;
  qvnx::eventlog::MemoryEventSink sink;
  CSslSocket socket;
};

TEST_F(SslSocketTest, ChecksTheServerCertificateInOrder) {
  const auto& certs = GetTestCertificates();
  struct Case {
    const char* label;
    CertPair pair;
    const char* name;
    std::string trust;
    int want;
    uint32_t error;
  };
  // The last two rows carry several faults at once and fix the order of the checks: dates, then
  // chain, then name. An empty server name fails even with a valid certificate. The revoked row
  // needs the trust file that also holds the revocation list.
  const Case cases[] = {
      {"valid", certs.server, "localhost", certs.ca_file, 1, 0},
      {"valid by address", certs.server, "127.0.0.1", certs.ca_with_crl_file, 1, 0},
      {"expired", certs.expired, "localhost", certs.ca_file, 0, SEC_E_CERT_EXPIRED},
      {"wrong host", certs.wrong_host, "localhost", certs.ca_file, 0, CERT_E_CN_NO_MATCH},
      {"unknown CA", certs.unknown_ca, "localhost", certs.ca_file, 0, CERT_E_CHAINING},
      {"revoked", certs.revoked, "localhost", certs.ca_with_crl_file, 0, CRYPT_E_REVOKED},
      {"no server name", certs.server, "", certs.ca_file, 0, SEC_E_WRONG_PRINCIPAL},
      {"dates before chain and name", certs.expired_wrong_host_unknown_ca, "localhost", certs.ca_file, 0,
       SEC_E_CERT_EXPIRED},
      {"chain before name", certs.wrong_host_unknown_ca, "localhost", certs.ca_file, 0, CERT_E_CHAINING},
  };
  for (const Case& c : cases) {
    SetExtraCaFile(c.trust);
    LoopbackServer server(Idle, Tls(c.pair));
    // One socket serves all the rows, so its error is cleared first: a code read below then
    // belongs to this row.
    socket.SetLastError(0);
    EXPECT_EQ(Connect(server, c.name), c.want) << c.label;
    EXPECT_EQ(socket.GetLastError(), c.error) << c.label << ": got " << std::hex << socket.GetLastError();
    socket.Close();
  }
}

TEST_F(SslSocketTest, TracesTheExpiryDate) {
  LoopbackServer server(Idle, Tls(GetTestCertificates().expired));
  sink.Clear();
  ASSERT_EQ(Connect(server, "localhost"), 0);
  auto records = sink.Records();
  // The date is traced in the record right after "Expired". Requiring i + 1 to be in range covers
  // both a missing "Expired" and one with nothing behind it.
  size_t i = 0;
  while (i < records.size() && records[i].text != "Expired") ++i;
  ASSERT_LT(i + 1, records.size()) << "no Expired trace";
  struct tm local {};
  time_t end = 1577923200;  // 2020-01-02 00:00:00 UTC
  // The wanted text is made in local time with the same format, so the test holds in whatever time
  // zone it runs.
  localtime_r(&end, &local);
  char want[128];
  strftime(want, sizeof(want), "%c", &local);
  EXPECT_EQ(records[i + 1].text, want);
  EXPECT_FALSE(Traced("CVC3")) << "the chain is not looked at after the dates failed";
}

TEST_F(SslSocketTest, ConnectFailuresKeepTheirCauses) {
  const auto& certs = GetTestCertificates();
  {
    ASSERT_EQ(socket.Create(), 1);
    // Nothing listens on the picked port, so the refusal comes from TCP before any handshake
    // starts.
    EXPECT_EQ(ConnectPort(qvnx::testing::PickFreePort(), "localhost"), 0);
    EXPECT_EQ(socket.GetLastError(), WSAECONNREFUSED);
    socket.Close();
  }
  {
    // A plain server without TLS. It reads the client's hello before closing, because closing with
    // unread bytes can send a reset in place of an orderly end, and the client would see another
    // error.
    LoopbackServer closes([](PeerConnection& peer) {
      std::string hello;
      peer.ReadSome(hello);
      peer.Close();
    });
    EXPECT_EQ(Connect(closes, "localhost"), 0);
    EXPECT_EQ(socket.GetLastError(), kErrorClosedInHandshake);
    socket.Close();
  }
  {
    // The client was created without a subject name and so has no certificate to offer when the
    // server asks for one.
    ServerTls asks = Tls(certs.server);
    asks.request_client_certificate = true;
    LoopbackServer server(Idle, asks);
    EXPECT_EQ(Connect(server, "localhost"), 0);
    EXPECT_EQ(socket.GetLastError(), SEC_I_INCOMPLETE_CREDENTIALS);
    socket.Close();
  }
  {
    LoopbackServer server(Idle, Tls(certs.server));
    // A subject name that finds no certificate fails the connection, although this server does not
    // ask for one.
    EXPECT_EQ(Connect(server, "localhost", "Some Client"), 0);
    EXPECT_EQ(socket.GetLastError(), SEC_E_NO_CREDENTIALS);
    char buf[8];
    EXPECT_EQ(socket.Send("x", 1, 0), 0) << "nothing goes out on a connection that is not secure";
    EXPECT_EQ(socket.Receive(buf, sizeof(buf), 0), 0);
    socket.Close();
  }
}

TEST_F(SslSocketTest, DeliversWhatArrivedAndHoldsTheRest) {
  // Shared with the server's thread, hence atomic. The server's ReadLine calls keep both sides in
  // step: PAGE, MESS and QUIT each release its next action.
  std::atomic<bool> written{false};
  LoopbackServer server(
      [&written](PeerConnection& peer) {
        peer.Write("220 ready\r\n");  // right after the handshake
        std::string line;
        if (!peer.ReadLine(line)) return;
        peer.Write("250 one\r\n");  // two records, read together
        peer.Write("250 two\r\n");
        written = true;
        if (!peer.ReadLine(line)) return;
        peer.Write(std::string(1500, 'z'));  // one record larger than the caller's buffer
        if (!peer.ReadLine(line)) return;
        peer.Close();
      },
      Tls(GetTestCertificates().server));
  ASSERT_EQ(Connect(server, "localhost"), 1) << std::hex << socket.GetLastError();
  char buf[1024];

  ASSERT_GT(WaitForBytes(1), 0u);
  ASSERT_EQ(socket.Receive(buf, sizeof(buf), 0), 11);
  EXPECT_EQ(std::string(buf, 11), "220 ready\r\n");

  ASSERT_EQ(socket.Send("PAGE 1\r\n", 8, 0), 8);
  for (int i = 0; i < 200 && !written; ++i) usleep(10000);
  // Each record is 9 bytes of text plus 22 of TLS 1.3 framing (5 header, 1 content type, 16 tag),
  // so 62 bytes mean both have arrived and one Receive can return 18 bytes.
  WaitForBytes(2 * (9 + 22));  // both records on the socket
  ASSERT_EQ(socket.Receive(buf, sizeof(buf), 0), 18);
  EXPECT_EQ(std::string(buf, 18), "250 one\r\n250 two\r\n");

  ASSERT_EQ(socket.Send("MESS\r\n", 6, 0), 6);
  ASSERT_GT(WaitForBytes(1), 0u);
  // Of the 1500 bytes in the record 1024 fit the buffer. The other 476 are already decrypted and
  // stay in the socket object, where FIONREAD must still count them or a caller polling it would
  // miss them.
  ASSERT_EQ(socket.Receive(buf, sizeof(buf), 0), 1024);
  uint32_t held = 0;
  ASSERT_EQ(socket.IOCtl(FIONREAD, &held), 0);
  EXPECT_EQ(held, 476u) << "the rest is held and counted";
  EXPECT_EQ(socket.Receive(buf, sizeof(buf), 0), 476);

  ASSERT_EQ(socket.Send("QUIT\r\n", 6, 0), 6);
  // The server's close shows as 0 bytes, and the error tells this orderly end from a failure.
  EXPECT_EQ(socket.Receive(buf, sizeof(buf), 0), 0);
  EXPECT_EQ(socket.GetLastError(), SEC_I_CONTEXT_EXPIRED) << std::hex << socket.GetLastError();
  EXPECT_EQ(socket.IOCtl(0x1234, &held), -1);
}

TEST_F(SslSocketTest, ReceiveReadsRecordsOnlyUntilTheCallersBufferIsFull) {
  // 64 KB in four records, then the close: all of it is on the client's socket before the first
  // Receive. That Receive takes what fills its buffer and leaves the later records, and the close
  // behind them, on the connection.
  constexpr size_t kSent = 64 * 1024;
  // Set only after the close, so the client's first Receive cannot run while the server is still
  // writing.
  std::atomic<bool> closed{false};
  LoopbackServer server(
      [&closed](PeerConnection& peer) {
        peer.Write(std::string(kSent, 'q'));
        peer.Close();
        closed = true;
      },
      Tls(GetTestCertificates().server));
  ASSERT_EQ(Connect(server, "localhost"), 1) << std::hex << socket.GetLastError();
  for (int i = 0; i < 500 && !closed; ++i) usleep(10000);
  ASSERT_TRUE(closed);
  // Before the first Receive the count is of encrypted bytes, which are more than the 65536 of
  // text, so the test is for at least that many.
  ASSERT_GE(WaitForBytes(kSent), kSent);

  char buf[1024];
  ASSERT_EQ(socket.Receive(buf, sizeof(buf), 0), 1024);
  EXPECT_EQ(socket.GetLastError(), 0u) << "the close was read before the data was taken";
  size_t total = 1024;
  // Reads on until Receive gives 0. Only then may the close be reported, with all 65536 bytes
  // delivered.
  for (int n; (n = socket.Receive(buf, sizeof(buf), 0)) > 0;) total += static_cast<size_t>(n);
  EXPECT_EQ(total, kSent);
  EXPECT_EQ(socket.GetLastError(), SEC_I_CONTEXT_EXPIRED) << std::hex << socket.GetLastError();
}

TEST_F(SslSocketTest, SendsLongDataInRecordsAndReconnectsAfterClose) {
  std::vector<size_t> reads;
  LoopbackServer server(
      [&reads](PeerConnection& peer) {
        size_t total = 0;
        std::string chunk;
        // The server stops reading at exactly 40000 bytes, then answers. The client gets that
        // answer only after the last push_back, so it can look at `reads` without a lock.
        while (total < 40000 && peer.ReadSome(chunk)) {
          reads.push_back(chunk.size());
          total += chunk.size();
        }
        peer.Write("250 got it\r\n");
        Idle(peer);
      },
      Tls(GetTestCertificates().server));
  const std::string big(40000, 'm');
  ASSERT_EQ(Connect(server, "localhost"), 1);
  ASSERT_EQ(socket.Send(big.data(), static_cast<int>(big.size()), 0), 40000);
  char buf[64];
  ASSERT_EQ(socket.Receive(buf, sizeof(buf), 0), 12);
  // A TLS record holds at most 16384 bytes of text: 40000 = 2 * 16384 + 7232. The server sees one
  // record per read.
  EXPECT_EQ(reads, (std::vector<size_t>{16384, 16384, 7232}));
  socket.Close();

  reads.clear();
  // The same socket object and the same server take a second connection, so nothing left from the
  // first may disturb the new handshake.
  ASSERT_EQ(Connect(server, "localhost"), 1) << "Create and Connect again after Close";
  ASSERT_EQ(socket.Send(big.data(), static_cast<int>(big.size()), 0), 40000);
  EXPECT_EQ(socket.Receive(buf, sizeof(buf), 0), 12);
  socket.Close();
}

}  // namespace
