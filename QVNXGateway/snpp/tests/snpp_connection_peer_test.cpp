// SnppConnection's reply reader against a loopback server that writes its lines in pieces.

#include "QVNXGateway/snpp/snpp_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "QVNXGateway/snpp/ssl_socket.h"
#include "platform/sync/clock.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::LoopbackServer;
using qvnx::testing::PeerConnection;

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
    LoopbackServer server([&c](PeerConnection& peer) {
      for (const std::string& piece : c.pieces) {
        if (!peer.Write(piece)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
      peer.WaitForClient(5000);
    });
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
