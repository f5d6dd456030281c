#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "platform/http/http.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "tests/support/http_test_server.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace qvnx::http {
namespace {

using testing::CertPair;
using testing::GetTestCertificates;
using testing::HttpReply;
using testing::HttpRequestSeen;
using testing::HttpTestServer;
using testing::ServerTls;

ServerTls Tls(const CertPair& pair) { return ServerTls{pair.cert_file, pair.key_file, false}; }

class HttpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry::RegKey key;
    ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, net::kNetworkKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString(net::kExtraCaFileValue, GetTestCertificates().ca_file), ERROR_SUCCESS);
  }

  uint32_t SendTo(const HttpTestServer& server, const Request& request, Response& response, bool secure = false,
                  ConnectionOptions options = {}) {
    EXPECT_EQ(connection.Open("localhost", server.port(), secure, options), 0u);
    return connection.Send(request, response);
  }

  testing::TempRoot root;
  Connection connection;
};

TEST_F(HttpConnectionTest, SendsEachVerbWithItsHeadersAndBody) {
  HttpTestServer server;
  struct Case {
    std::string method;
    std::vector<std::string> headers;
    std::string body;
    int status;
  };
  const std::string big(5000, 'b');  // large enough that a client might ask for 100-continue
  const Case cases[] = {
      {"SEARCH", {"Content-Type: text/xml"}, "<?xml version=\"1.0\"?><D:searchrequest/>", 207},
      {"PROPFIND", {"Content-Type: text/xml", "Depth: 0"}, "<a:propfind/>", 207},
      {"POST", {"Content-Type: text/xml"}, big, 200},
      {"GET", {}, "", 404},
  };
  for (const Case& c : cases) {
    server.Queue(HttpReply{c.status, "Status", {"Content-Type: text/xml"}, "answer to " + c.method});
    Request request;
    request.method = c.method;
    request.path = "Exchange/user%20one/Calendar";
    request.headers = c.headers;
    request.body = c.body;
    request.no_cache = true;
    Response response;
    ASSERT_EQ(SendTo(server, request, response), 0u) << c.method;
    EXPECT_EQ(response.status, c.status) << c.method;
    EXPECT_EQ(response.body, "answer to " + c.method);
    const HttpRequestSeen seen = server.Requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.target, "/Exchange/user%20one/Calendar");
    EXPECT_EQ(seen.body, c.body) << c.method;
    for (const std::string& h : c.headers) {
      const size_t colon = h.find(':');
      EXPECT_EQ(seen.Header(h.substr(0, colon)), h.substr(colon + 2)) << c.method;
    }
    EXPECT_EQ(seen.HasHeader("Content-Type"), !c.headers.empty()) << c.method << ": no made-up type";
    EXPECT_FALSE(seen.HasHeader("User-Agent")) << c.method;
    EXPECT_FALSE(seen.HasHeader("Expect")) << c.method;
    EXPECT_FALSE(seen.HasHeader("Authorization")) << c.method;
    EXPECT_EQ(seen.Header("Cache-Control"), "no-cache");
  }
}

TEST_F(HttpConnectionTest, ReadsTheWholeBodyHoweverItArrives) {
  HttpTestServer server;
  std::string body;
  for (int i = 0; body.size() < 100000; ++i) body += "<line n=\"" + std::to_string(i) + "\"/>\r\n";
  HttpReply pieces{200, "OK", {}, body};
  pieces.pieces = 7;
  pieces.piece_delay_ms = 20;
  HttpReply chunked = pieces;
  chunked.chunked = true;
  for (const HttpReply& reply : {pieces, chunked}) {
    server.Queue(reply);
    Request request;
    request.method = "POST";
    request.body = "<wctp-Operation/>";
    Response response;
    ASSERT_EQ(SendTo(server, request, response), 0u);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), body.size());
    EXPECT_EQ(response.body, body);
  }
}

TEST_F(HttpConnectionTest, SendsBasicCredentialsOnlyWhereAllowed) {
  HttpTestServer https(Tls(GetTestCertificates().server));
  HttpTestServer plain;
  Request request;
  request.method = "PROPFIND";
  request.user = "EXAMPLE\\reminders";
  request.password = "s3cr\xe9t:x";
  Response response;
  ASSERT_EQ(SendTo(https, request, response, true), 0u);
  // base64("EXAMPLE\reminders:s3cr\xe9t:x")
  EXPECT_EQ(https.Requests().back().Header("Authorization"), "Basic RVhBTVBMRVxyZW1pbmRlcnM6czNjcul0Ong=");

  EXPECT_EQ(SendTo(plain, request, response), ERROR_WINHTTP_INVALID_PARAMETER);
  EXPECT_TRUE(plain.Requests().empty()) << "no request goes out with credentials over plain HTTP";
  request.allow_basic_over_http = true;
  ASSERT_EQ(SendTo(plain, request, response), 0u);
  EXPECT_TRUE(plain.Requests().back().HasHeader("Authorization"));
}

TEST_F(HttpConnectionTest, RefusesServersWhoseCertificateFails) {
  const auto& certs = GetTestCertificates();
  struct Case {
    const char* label;
    CertPair pair;
    uint32_t want;
  };
  const Case cases[] = {
      {"valid", certs.server, 0},
      {"expired", certs.expired, ERROR_WINHTTP_SECURE_CERT_DATE_INVALID},
      {"wrong host", certs.wrong_host, ERROR_WINHTTP_SECURE_CERT_CN_INVALID},
      {"unknown CA", certs.unknown_ca, ERROR_WINHTTP_SECURE_INVALID_CA},
  };
  for (const Case& c : cases) {
    HttpTestServer server(Tls(c.pair));
    server.Queue(HttpReply{200, "OK", {}, "fine"});
    Request request;
    request.method = "POST";
    request.body = "x";
    Response response;
    EXPECT_EQ(SendTo(server, request, response, true), c.want) << c.label;
    EXPECT_EQ(server.Requests().size(), c.want == 0 ? 1u : 0u) << c.label;
  }
}

TEST_F(HttpConnectionTest, ReportsTransferFailures) {
  ConnectionOptions quick;
  quick.request_timeout_ms = 300;
  HttpTestServer slow;
  HttpReply late{200, "OK", {}, "too late"};
  late.delay_ms = 5000;
  slow.Queue(late);
  HttpTestServer mute;
  HttpReply none;
  none.no_reply = true;
  mute.Queue(none);
  HttpTestServer small;
  small.Queue(HttpReply{200, "OK", {}, std::string(2000, 'x')});
  ConnectionOptions tiny;
  tiny.max_body_bytes = 1000;

  Request request;
  Response response;
  EXPECT_EQ(SendTo(slow, request, response, false, quick), ERROR_WINHTTP_TIMEOUT);
  EXPECT_EQ(SendTo(mute, request, response), ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  EXPECT_EQ(SendTo(small, request, response, false, tiny), ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  EXPECT_TRUE(response.body.empty());

  ASSERT_EQ(connection.Open("127.0.0.1", testing::PickFreePort(), false), 0u);
  EXPECT_EQ(connection.Send(request, response), ERROR_WINHTTP_CANNOT_CONNECT);
}

TEST_F(HttpConnectionTest, RefusesBadInputBeforeAnyTraffic) {
  HttpTestServer server;
  struct Case {
    const char* label;
    std::string method;
    std::string path;
    std::vector<std::string> headers;
    uint32_t want;
  };
  const Case cases[] = {
      {"header injection", "POST", "x", {"Depth: 0\r\nX-Evil: 1"}, ERROR_WINHTTP_INVALID_PARAMETER},
      {"header without name", "POST", "x", {": value"}, ERROR_WINHTTP_INVALID_PARAMETER},
      {"method with blank", "GET /x HTTP/1.0\r\n", "x", {}, ERROR_WINHTTP_INVALID_PARAMETER},
      {"path with blank", "GET", "a b", {}, ERROR_WINHTTP_INVALID_URL},
      {"path with CR LF", "GET", "a\r\nHost: evil", {}, ERROR_WINHTTP_INVALID_URL},
      {"path with 8-bit byte", "GET", "caf\xe9", {}, ERROR_WINHTTP_INVALID_URL},
  };
  ASSERT_EQ(connection.Open("localhost", server.port(), false), 0u);
  for (const Case& c : cases) {
    Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = c.headers;
    Response response;
    EXPECT_EQ(connection.Send(request, response), c.want) << c.label;
  }
  EXPECT_TRUE(server.Requests().empty());

  for (const char* host : {"", "bad host", "evil.example/x?", "a\r\nb"}) {
    EXPECT_EQ(connection.Open(host, 80, true), ERROR_WINHTTP_INVALID_URL) << host;
  }
  EXPECT_EQ(connection.Open("localhost", 0, true), ERROR_WINHTTP_INVALID_URL);
  Request request;
  Response response;
  EXPECT_EQ(connection.Send(request, response), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(PercentEncode("j.doe_1-x~"), "j.doe_1-x~");
  EXPECT_EQ(PercentEncode("a b/../c?d#e%"), "a%20b%2F..%2Fc%3Fd%23e%25");
  EXPECT_EQ(PercentEncode("M\xc3\xbcller"), "M%C3%BCller");
}

}  // namespace
}  // namespace qvnx::http
