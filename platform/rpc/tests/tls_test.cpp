// The TLS listener for remote administration: only clients with a certificate of the configured CA are
// served, and the client checks the server's certificate too. Certificates are made with openssl.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/rpc/client.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/rpc_errors.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/rpc/tests/rpc_fixture.h"
#include "platform/rpc/tests/test_certs.h"

namespace qvnx::rpc {
namespace {

using testing::kTestClass;
using testing::kTestIid;
using testing::TestServer;

// Runs a live server with its remote listener on the loopback address for each test. The server's
// own files are fixed in SetUp; a test plays different clients by writing other certificate paths
// to the registry with UseClientFiles and then connecting to address_.
class RpcTls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::MakeTestCertificates(certs_));
    ServerOptions options = TestServer::DefaultOptions();
    options.remote_enabled = true;
    options.remote.address = "127.0.0.1";
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The number in use
    // is known only after the start, which is why address_ is built last, from remote_port().
    options.remote.port = 0;
    options.remote.tls = TlsFiles{File("server.pem"), File("server.key"), File("ca.pem")};
    // Short, so that the stalled handshakes tested below end soon. It has to stay well under the
    // read time-out of 10000 that the test sets on its own socket.
    options.handshake_timeout_ms = 300;
    server_ = std::make_unique<TestServer>(options);
    ASSERT_EQ(server_->started(), S_OK);
    ASSERT_NE(server_->server().remote_port(), 0);
    address_ = "127.0.0.1:" + std::to_string(server_->server().remote_port());
  }

  std::string File(const char* name) const { return (certs_ / name).string(); }

  // The client settings in the registry, as qvnx-rpc --server reads them.
  void UseClientFiles(const std::string& certificate, const std::string& key, const std::string& server_ca) {
    // All three values are written on each call, so no path of the previous case stays in force. A
    // failed ASSERT here leaves this helper, not the test that called it.
    registry::RegKey key_;
    ASSERT_EQ(key_.Create(registry::Hive::kLocalMachine, kRpcSettingsKey), ERROR_SUCCESS);
    EXPECT_EQ(key_.SetString("ClientCertificate", certificate), ERROR_SUCCESS);
    EXPECT_EQ(key_.SetString("ClientKey", key), ERROR_SUCCESS);
    EXPECT_EQ(key_.SetString("ServerCA", server_ca), ERROR_SUCCESS);
  }

  // Members are destroyed in reverse order, so the server stops before root_ is destroyed.
  qvnx::testing::TempRoot root_;
  std::filesystem::path certs_;
  std::unique_ptr<TestServer> server_;
  std::string address_;
};

// One server serves all four cases, and only the client's files differ. The first three each get
// one thing wrong: no certificate, a certificate the CA did not sign, or a CA that did not sign
// the server's certificate. The last case shows that the refusals come from those files and not
// from a dead listener.
TEST_F(RpcTls, OnlyClientsWithACertificateOfTheCAAreServed) {
  struct Case {
    const char* label;
    std::string certificate;
    std::string key;
    std::string server_ca;
    HRESULT want;
  } cases[] = {
      {"no client certificate", File("missing.pem"), File("missing.key"), File("ca.pem"), kHrTlsFailed},
      {"self-signed client certificate", File("rogue.pem"), File("rogue.key"), File("ca.pem"), kHrTlsFailed},
      {"server certificate of an untrusted CA", File("client.pem"), File("client.key"), File("other-ca.pem"),
       kHrTlsFailed},
      {"client certificate of the CA", File("client.pem"), File("client.key"), File("ca.pem"), S_OK},
  };
  for (const Case& c : cases) {
    UseClientFiles(c.certificate, c.key, c.server_ca);
    std::unique_ptr<RemoteObject> object;
    // Under TLS 1.3 a client can finish its side of the handshake before the server rejects its
    // certificate, so a refusal may surface only on a later read. The result wanted is
    // kHrTlsFailed in either case.
    EXPECT_EQ(CreateInstance(kTestClass, kTestIid, Destination{"", address_}, object), c.want) << c.label;
    if (c.want == S_OK) {
      ASSERT_TRUE(object);
      Values out;
      EXPECT_EQ(object->Invoke("Echo", {std::string("over TLS")}, out), S_OK);
      EXPECT_EQ(out, (Values{std::string("over TLS")}));
      // Dropping the proxy has to release the server's object too; the test waits for the live
      // count to reach 0, because the check after this block reads it at once.
      object.reset();
      EXPECT_TRUE(testing::WaitForLive(server_->state(), 0));
    }
    EXPECT_EQ(server_->state().live.load(), 0) << c.label;
  }
  // The count runs over all cases: three refused clients and one served give 1. A higher number
  // would mean that a refused client got as far as creating an object.
  EXPECT_EQ(server_->state().created.load(), 1) << "only the certified client made an object";
}

TEST_F(RpcTls, ClientsThatNeverFinishAHandshakeAreDropped) {
  // The empty text is a client that connects and stays silent, which the handshake time-out must
  // end. The HTTP request is no TLS record, so the handshake itself fails on it.
  for (const char* sent : {"", "GET / HTTP/1.0\r\n\r\n"}) {
    int fd = ConnectTcp("127.0.0.1", server_->server().remote_port(), 5000);
    ASSERT_GE(fd, 0);
    // Far longer than the server's handshake time-out. If the server kept the connection, read
    // would give -1 when this runs out, while an orderly close gives 0; the check after the loop
    // tells the two apart.
    SetSocketTimeouts(fd, 10000);
    if (*sent != '\0') {
      ASSERT_GT(::write(fd, sent, std::strlen(sent)), 0);
    }
    char buf[256];
    ssize_t n;
    // The server may send a TLS alert before it closes, so whatever arrives is read and dropped
    // until the stream ends or fails.
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    }
    EXPECT_EQ(n, 0) << "the server ends the connection (not our read time-out) for \"" << sent << "\"";
    ::close(fd);
  }
  UseClientFiles(File("client.pem"), File("client.key"), File("ca.pem"));
  std::unique_ptr<RemoteObject> object;
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, Destination{"", address_}, object), S_OK) << "still serving";
}

// A TLS file that cannot serve stops the start, leaves nothing open, and the failure names the listener
// and the file (it once said only "local clients" and an error number).
TEST(RpcTlsSetup, UnreadableFilesStopTheStartNamingListenerAndFile) {
  qvnx::testing::TempRoot root;
  std::filesystem::path certs;
  ASSERT_TRUE(testing::MakeTestCertificates(certs));
  auto file = [&](const char* name) { return (certs / name).string(); };
  // Each case spoils one file and leaves the other two good, so the failure can name just that
  // one. The key of the third case is readable but belongs to the client's certificate, hence the
  // different text.
  struct Case {
    TlsFiles files;
    std::string named;  // the file the failure names
    const char* what;
  } cases[] = {
      {{"/nonexistent/server.pem", file("server.key"), file("ca.pem")}, "/nonexistent/server.pem", "cannot be loaded"},
      {{file("server.pem"), "/nonexistent/server.key", file("ca.pem")}, "/nonexistent/server.key", "cannot be loaded"},
      {{file("server.pem"), file("client.key"), file("ca.pem")}, file("client.key"), "does not match"},
      {{file("server.pem"), file("server.key"), "/nonexistent/ca.pem"}, "/nonexistent/ca.pem", "cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    ServerOptions options = TestServer::DefaultOptions();
    options.remote_enabled = true;
    options.remote.address = "127.0.0.1";
    // A fixed port, because the expected failure text quotes the address and port as configured.
    options.remote.port = 7461;
    options.remote.tls = c.files;
    TestServer t(options);
    EXPECT_EQ(t.started(), kHrTlsFailed);
    const std::string failure = t.server().start_failure();
    EXPECT_NE(failure.find("remote listener (RemoteListen 127.0.0.1:7461)"), std::string::npos) << failure;
    // Joins the quoted path and the reason as TlsContext::ForServer words them, for example
    // "/nonexistent/ca.pem" followed by "cannot be loaded".
    EXPECT_NE(failure.find("\"" + c.named + "\" " + c.what), std::string::npos) << failure;
    // The local socket must be gone as well: a failed remote listener may not leave the service
    // half started.
    EXPECT_FALSE(std::filesystem::exists(ServiceSocketPath(testing::kTestService)));
  }
  TestServer plain;
  EXPECT_EQ(plain.started(), S_OK) << "the service name is free again";
  EXPECT_EQ(plain.server().start_failure(), "");
}

// A RemoteListen that does not parse is refused with a text that names the setting and its value.
TEST(RpcSettings, ARemoteListenThatDoesNotParseIsNamed) {
  qvnx::testing::TempRoot root;
  registry::RegKey key;
  ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, kRpcSettingsKey), ERROR_SUCCESS);
  // In turn: no port, port 0, a port above 65535, a leading blank and a trailing blank. The last
  // two would be valid addresses if blanks were trimmed.
  for (const char* value : {"garbage", ":0", "127.0.0.1:99999", " 127.0.0.1:7461", "127.0.0.1:7461 "}) {
    ASSERT_EQ(key.SetString("RemoteListen", value), ERROR_SUCCESS);
    ServerOptions options;
    std::string why;
    EXPECT_EQ(ServerOptionsFromSettings("QuorvaneSV", options, &why), E_INVALIDARG) << value;
    // The value is expected in quotes and unaltered, which makes a stray blank visible in the
    // message.
    EXPECT_NE(why.find(std::string("RemoteListen setting (HKLM\\") + kRpcSettingsKey + ") \"" + value + "\""),
              std::string::npos)
        << why;
  }
}

TEST(RpcSettings, DefaultsAndRemoteListenParsing) {
  qvnx::testing::TempRoot root;
  // Read before the key is created below, so these are the defaults.
  ServerSettings s = ReadServerSettings();
  EXPECT_EQ(s.access_group, "qvnxadmin");
  EXPECT_EQ(s.remote_listen, "");
  EXPECT_EQ(s.client_ca_file, (root.path() / "rpc/client-ca.pem").string());
  ServerOptions options;
  ASSERT_EQ(ServerOptionsFromSettings("QuorvaneSV", options), S_OK);
  EXPECT_FALSE(options.remote_enabled) << "no TCP listener unless configured";

  registry::RegKey key;
  ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, kRpcSettingsKey), ERROR_SUCCESS);
  EXPECT_EQ(key.SetString("RemoteListen", "127.0.0.1:7500"), ERROR_SUCCESS);
  EXPECT_EQ(key.SetString("ClientCA", "/etc/qvnx/ca.pem"), ERROR_SUCCESS);
  ASSERT_EQ(ServerOptionsFromSettings("QuorvaneSV", options), S_OK);
  EXPECT_TRUE(options.remote_enabled);
  EXPECT_EQ(options.remote.address, "127.0.0.1");
  EXPECT_EQ(options.remote.port, 7500);
  EXPECT_EQ(options.remote.tls.ca_file, "/etc/qvnx/ca.pem");
  // Without a colon the text is not taken as a port, so 7500 alone is refused although it is a
  // valid number.
  EXPECT_EQ(key.SetString("RemoteListen", "7500"), ERROR_SUCCESS);
  EXPECT_EQ(ServerOptionsFromSettings("QuorvaneSV", options), E_INVALIDARG) << "a port is required";

  // A default_port of 0 means that the text must bring its own port: "host" gives 7461 with that
  // default and fails with 0. An empty host is accepted, and brackets are stripped from an IPv6
  // address.
  struct Case {
    const char* text;
    uint16_t default_port;
    bool ok;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"host", 7461, true, "host", 7461},        {"host:80", 7461, true, "host", 80},
      {":7461", 0, true, "", 7461},               {"[::1]:9", 0, true, "::1", 9},
      {"[::1]", 7461, true, "::1", 7461},         {"host", 0, false, "", 0},
      {"host:0", 0, false, "", 0},                {"host:65536", 0, false, "", 0},
      {"host:x1", 0, false, "", 0},               {"a:b:c", 0, false, "", 0},
      {"[::1", 0, false, "", 0},                  {"[::1]x", 0, false, "", 0},
      // A blank or control byte anywhere, before the host as after the port.
      {" host:80", 0, false, "", 0},              {"host:80 ", 0, false, "", 0},
      {"\thost", 7461, false, "", 0},             {"[ ::1]:9", 0, false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host;
    uint16_t port = 0;
    ASSERT_EQ(ParseHostPort(c.text, c.default_port, host, port), c.ok) << c.text;
    // The outputs are compared only on success; the host and port columns of refused texts are
    // fillers.
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace qvnx::rpc
