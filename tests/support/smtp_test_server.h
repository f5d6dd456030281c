#pragma once
// A real SMTP server for tests: aiosmtpd (Debian python3-aiosmtpd) run by /usr/bin/python3 from
// tests/support/smtp_peer.py on 127.0.0.1, in a temp directory, stopped by the destructor. It offers
// STARTTLS when given a certificate, refuses chosen recipients with 550, holds the answer to the data of
// messages to chosen recipients (a slow relay), and keeps every accepted message with its envelope.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_certificates.h"

namespace qvnx::testing {

struct ReceivedMail {
  std::string mail_from;                // without the angle brackets
  std::vector<std::string> rcpt_tos;    // likewise
  bool tls = false;                     // came in after STARTTLS
  std::string helo;
  std::string data;                     // the message as received (headers and body)

  // The first header of that name (any case), unfolded; "" when missing.
  std::string Header(std::string_view name) const;
  // Everything after the blank line that ends the headers.
  std::string Body() const;
};

class SmtpTestServer {
 public:
  struct Options {
    std::optional<CertPair> starttls;
    std::vector<std::string> refuse;
    // Messages to these recipients are answered (accepted and kept) `hold_seconds` after their data
    // came in, unless the client leaves first.
    std::vector<std::string> hold;
    int hold_seconds = 30;
  };

  explicit SmtpTestServer(const Options& options);
  SmtpTestServer() : SmtpTestServer(Options{}) {}
  ~SmtpTestServer();
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  // False when the server could not be started (the reason is printed).
  bool started() const { return pid_ > 0; }
  uint16_t port() const { return port_; }

  // The messages accepted so far, in order.
  std::vector<ReceivedMail> Received() const;
  // How many held messages' data the server has taken in so far.
  int DataHeld() const;

 private:
  bool Start(const Options& options);
  void Stop();

  std::string dir_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace qvnx::testing
