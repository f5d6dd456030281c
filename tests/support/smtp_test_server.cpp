/*
 * Runs a Python SMTP peer as a child process and reads back the mail it stores. Start passes the
 * options as arguments and waits for a "ready" line on the child's standard output; from then on
 * the two sides communicate through numbered files in a temp directory. Received parses the mail
 * files into envelope and message, and DataHeld counts the held ones. The write end of the child's
 * standard input stays open while it runs, and Stop closes it before waiting.
 */
#include "tests/support/smtp_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"

namespace qvnx::testing {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "MAIL FROM:<a@b>" gives "a@b" and an empty sender "<>" gives ""; text without both brackets
// comes back whole.
std::string Unbracket(const std::string& s) {
  size_t open = s.find('<');
  size_t close = s.rfind('>');
  return open == std::string::npos || close == std::string::npos ? s : s.substr(open + 1, close - open - 1);
}

// Waits up to `timeout_ms` for a line on `fd`; true when it is "ready".
bool WaitReady(int fd, int timeout_ms) {
  std::string got;
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof(buf));
    // End of file here means that the child exited before it reported ready.
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
    if (got.find('\n') != std::string::npos) return got.rfind("ready", 0) == 0;
  }
  return false;
}

}  // namespace

// Returns the first header of that name, compared without regard to case, and stops at the blank
// line before the body. Folded lines are joined with their leading blank kept: "Subject: a"
// followed by " b" gives "a b". A missing header and an empty one both give "".
std::string ReceivedMail::Header(std::string_view name) const {
  std::istringstream in(data);
  std::string line;
  std::string value;
  bool in_header = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if (line[0] == ' ' || line[0] == '\t') {
      if (in_header) value += line;
      continue;
    }
    // The value is complete only when the next header starts, because continuation lines may
    // follow it.
    if (in_header) return value;
    size_t colon = line.find(':');
    if (colon == name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
      in_header = true;
      value = line.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    }
  }
  return in_header ? value : "";
}

// Splits at the first blank line, so later blank lines remain part of the body.
std::string ReceivedMail::Body() const {
  size_t end = data.find("\r\n\r\n");
  return end == std::string::npos ? "" : data.substr(end + 4);
}

// Tries up to three times, each with a newly picked port, as another process may take the port
// before the child binds it. Stop clears up a failed attempt before the next.
SmtpTestServer::SmtpTestServer(const Options& options) {
  dir_ = MakeTempDir("smtp").string();
  for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
    if (!Start(options)) Stop();
  }
  if (!started()) std::fprintf(stderr, "SMTP test server: could not start /usr/bin/python3 smtp_peer.py\n");
}

SmtpTestServer::~SmtpTestServer() {
  Stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bool SmtpTestServer::Start(const Options& options) {
  port_ = PickFreePort();
  std::vector<std::string> args = {"/usr/bin/python3", std::string(QVNX_SOURCE_ROOT) + "/tests/support/smtp_peer.py",
                                   "--port", std::to_string(port_), "--dir", dir_};
  if (options.starttls) {
    args.insert(args.end(), {"--cert", options.starttls->cert_file, "--key", options.starttls->key_file});
  }
  for (const std::string& r : options.refuse) args.insert(args.end(), {"--refuse", r});
  for (const std::string& h : options.hold) args.insert(args.end(), {"--hold", h});
  args.insert(args.end(), {"--hold-seconds", std::to_string(options.hold_seconds)});
  // Both pipes are close-on-exec, so the child keeps just the copies made at 0 and 1.
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return false;
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return false;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  pid_ = pid;
  stdin_fd_ = in_pipe[1];
  // Allows 15 s for the ready line. The pipe is closed straight afterwards, as nothing later is
  // read from it.
  const bool ready = pid > 0 && WaitReady(out_pipe[0], 15000);
  ::close(out_pipe[0]);
  return ready;
}

void SmtpTestServer::Stop() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
  if (pid_ > 0) {
    int status = 0;
    // Polls up to 100 times, 20 ms apart, so the child has about 2 s to leave. If this loop reaped
    // it, the next waitpid fails with -1 instead of returning 0, and the kill is skipped.
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  pid_ = -1;
}

// Counts up from held-1.txt to the first missing number: held-1 and held-2 without held-3 give 2.
int SmtpTestServer::DataHeld() const {
  int n = 0;
  while (fs::exists(fs::path(dir_) / ("held-" + std::to_string(n + 1) + ".txt"))) ++n;
  return n;
}

// Each file holds envelope lines, a blank line and then the message as data. Numbering starts at 1
// and the first gap ends the list, so mails come back in the order of their numbers.
std::vector<ReceivedMail> SmtpTestServer::Received() const {
  std::vector<ReceivedMail> mails;
  for (int n = 1;; ++n) {
    const fs::path path = fs::path(dir_) / ("mail-" + std::to_string(n) + ".txt");
    if (!fs::exists(path)) break;
    const std::string text = ReadFile(path);
    // Only the first empty line separates the parts. Without one, the whole text is read as
    // envelope and the data stays empty.
    const size_t split = text.find("\n\n");
    ReceivedMail mail;
    std::istringstream head(text.substr(0, split));
    std::string line;
    while (std::getline(head, line)) {
      if (line.rfind("MAIL FROM:", 0) == 0) mail.mail_from = Unbracket(line);
      if (line.rfind("RCPT TO:", 0) == 0) mail.rcpt_tos.push_back(Unbracket(line));
      if (line == "TLS:yes") mail.tls = true;
      if (line.rfind("HELO:", 0) == 0) mail.helo = line.substr(5);
    }
    mail.data = split == std::string::npos ? "" : text.substr(split + 2);
    mails.push_back(std::move(mail));
  }
  return mails;
}

}  // namespace qvnx::testing
