// SnppConnection's reply reader against a loopback server that writes its lines in pieces.

#include "QVNXGateway/snpp/snpp_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QVNXGateway/snpp/ssl_socket.h"
#include "platform/sync/clock.h"
#include "tests/support/loopback_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::LoopbackServer;
using qvnx::testing::PeerConnection;

// Whether the one loopback connection to `serverPort` has carried everything the server wrote and the
// client has read it all: the server's socket holds nothing unacknowledged and the client's socket
// nothing unread (their send and receive queues, as /proc/net/tcp lists them).
bool ClientHasReadAll(uint16_t serverPort) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  bool serverSeen = false, clientSeen = false;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    if (!(fields >> slot >> local >> remote >> state >> queues) || state != "01") continue;  // established only
    const auto port = [](const std::string& address) {
      return std::stoul(address.substr(address.find(':') + 1), nullptr, 16);
    };
    const unsigned long sendQueue = std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
    const unsigned long receiveQueue = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    if (port(local) == serverPort) {
      if (sendQueue != 0) return false;
      serverSeen = true;
    } else if (port(remote) == serverPort) {
      if (receiveQueue != 0) return false;
      clientSeen = true;
    }
  }
  return serverSeen && clientSeen;
}

TEST(SnppConnectionTest, ReadsALineUpToItsCapWhateverPiecesItComesIn) {
  qvnx::testing::TempRoot root;
  constexpr size_t kCap = SnppConnection::kMaxLineBytes;
  const std::string full = "220 " + std::string(kCap - 6, 'a') + "\r\n";  // exactly the cap
  const std::string over = "220 " + std::string(kCap - 5, 'a') + "\r\n";  // one byte past it
  struct Case {
    const char* label;
    std::vector<std::string> pieces;  // written one after the other, with a pause between
    std::string text;
    bool tooLong;
    bool open;         // the connection after the read
    std::string next;  // the line the next read gives ("": none is read)
  } const cases[] = {
      {"line end split between reads", {"220 ready\r", "\n250 next\r\n"}, "220 ready\r\n", false, true, "250 next\r\n"},
      {"line in three pieces", {"22", "0 re", "ady\r\n"}, "220 ready\r\n", false, true, ""},
      {"a line as long as the cap", {full.substr(0, 1500), full.substr(1500)}, full, false, true, ""},
      {"a line one byte past the cap", {over.substr(0, 1500), over.substr(1500)}, over.substr(0, kCap), true, false, ""},
      {"no line end at all", {std::string(3 * kCap, 'x')}, std::string(kCap, 'x'), true, false, ""},
  };
  for (const Case& c : cases) {
    std::atomic<uint16_t> port{0};
    LoopbackServer server([&c, &port](PeerConnection& peer) {
      for (const std::string& piece : c.pieces) {
        if (!peer.Write(piece)) return;
        // The next piece goes out once the client has read this one, so each comes in a read of its own.
        if (&piece == &c.pieces.back()) break;
        if (!qvnx::testing::WaitUntil(5000, [&port] { return ClientHasReadAll(port.load()); })) {
          ADD_FAILURE() << c.label << ": the client did not read a piece";
        }
      }
      peer.WaitForClient(5000);
    });
    port = server.port();
    CSslSocket tls;
    SnppConnection connection(tls);
    sockaddr_in address{};
    ASSERT_EQ(qvnx::net::ResolveIPv4("127.0.0.1", server.port(), address), 0u);
    ASSERT_EQ(connection.Create(false), 0u);
    ASSERT_EQ(connection.Connect(address, "127.0.0.1"), 0u) << c.label;
    const SnppConnection::Line line = connection.ReadLine(qvnx::sync::TickCount(), 5000);
    EXPECT_EQ(line.Text, c.text) << c.label;
    EXPECT_EQ(line.TooLong, c.tooLong) << c.label;
    EXPECT_EQ(line.Complete, !c.tooLong) << c.label << ": a line counts once its CR LF has come";
    EXPECT_EQ(connection.IsOpen(), c.open) << c.label;
    if (!c.next.empty()) {
      EXPECT_EQ(connection.ReadLine(qvnx::sync::TickCount(), 5000).Text, c.next) << c.label;
    }
    connection.Close();
  }
}

}  // namespace
