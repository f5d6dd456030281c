#pragma once
// A loopback TCP proxy in front of an LDAP server that cuts the directory off right after the first
// delete: it forwards the server's answer to the first delete request, then closes every connection
// and stops listening, so that every later connect is refused. For tests of what a client does when
// the directory goes away in the middle of its work.
//
//   LdapCutProxy proxy(port_of(slapd().tcp_uri()));
//   settings.server_uri = proxy.uri();   // the client connects through the proxy
//   ... run the client ...
//   EXPECT_TRUE(proxy.cut());

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace qvnx::testing {

class LdapCutProxy {
 public:
  // Forwards to 127.0.0.1:`server_port`.
  explicit LdapCutProxy(uint16_t server_port);
  ~LdapCutProxy();
  LdapCutProxy(const LdapCutProxy&) = delete;
  LdapCutProxy& operator=(const LdapCutProxy&) = delete;

  // "ldap://127.0.0.1:<port>".
  std::string uri() const;
  // Whether the first delete was answered and the directory cut off.
  bool cut() const { return cut_.load(); }

 private:
  void Run();

  uint16_t server_port_;
  uint16_t port_ = 0;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<bool> cut_{false};
  std::thread thread_;
};

// The port of an "ldap://host:port" URI (0 when it has none).
uint16_t UriPort(const std::string& uri);

}  // namespace qvnx::testing
