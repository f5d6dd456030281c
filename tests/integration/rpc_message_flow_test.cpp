// The standalone connector "QuorvaneSV" running in console mode on a private root, called through its
// local server as other programs call it: every submitting method of qvnx-rpc puts a message into the
// flow (its call in the queue, or its line in the result log once finished), the queue reads back
// through a snapshot, a caller outside the access group is refused, and a bad frame ends only the
// connection that sent it.

#include <gtest/gtest.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/rpc/interface_proxies.h"
#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/frame.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const qvnx::rpc::Destination kService{"QuorvaneSV", ""};

// QuorvaneSV installed on a fresh root and running in console mode until Stop; `debug` is the trace
// mask it starts with (its Parameters "Debug", which the install sets to 0).
class RunningService {
 public:
  explicit RunningService(uint32_t debug = 0) {
    ::setenv("QVNX_START_DELAY_MS", "0", 1);
    installed_ = RunProgram(kGateway, {"RegSVService"}).exit_code == 0;
    qvnx::registry::RegKey params;
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Parameters";
    if (installed_ && debug != 0) {
      installed_ = params.Open(qvnx::registry::Hive::kLocalMachine, key) == ERROR_SUCCESS &&
                   params.SetDword("Debug", debug) == ERROR_SUCCESS;
    }
    if (installed_) gateway_ = std::make_unique<BackgroundProgram>(kGateway, std::vector<std::string>{"NOTSERV", "QuorvaneSV"});
  }
  ~RunningService() { ::unsetenv("QVNX_START_DELAY_MS"); }

  // True once the service answers on its socket.
  bool Ready() {
    if (!installed_ || !gateway_->started()) return false;
    return WaitUntil(30000, [&] {
      int fd = qvnx::rpc::ConnectUnix(socket());
      if (fd >= 0) ::close(fd);
      return fd >= 0;
    });
  }
  std::filesystem::path socket() const { return root_.path() / "run" / "QuorvaneSV.sock"; }
  const qvnx::testing::TempRoot& root() const { return root_; }
  std::string ResultLog() const {
    return qvnx::testing::ReadText(root_.path() / "program" / "QVSV.log");
  }
  // The event log, where the traces go.
  std::string EventLog() const { return qvnx::testing::ReadText(root_.path() / "eventlog" / "Application.log"); }
  // Ctrl-C, then the program's end.
  ProgramResult Stop() {
    ProgramResult stopped;
    gateway_->Signal(SIGINT);
    if (!gateway_->Wait(60000, stopped)) stopped.exit_code = -2;
    return stopped;
  }

 private:
  qvnx::testing::TempRoot root_;
  bool installed_ = false;
  std::unique_ptr<BackgroundProgram> gateway_;
};

// A local TCP port nothing listens on: network calls to it fail at once.
std::string ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return std::to_string(ntohs(a.sin_port));
}

struct Row {
  std::string address, port;
  int32_t pages = 0, type = 0;
};

// The queue as one snapshot shows it, by access entry; false when it could not be read whole.
bool ReadQueue(std::map<std::string, Row>& rows, int32_t& count, std::string& why) {
  std::unique_ptr<CallListProxy> queue;
  HRESULT hr = CallListProxy::Create(kService, queue);
  if (hr == S_OK) hr = queue->Snapshot();
  count = 0;
  if (hr == S_OK) hr = queue->GetCount(&count);
  for (int i = 0; hr == S_OK && i < count; ++i) {
    Row r;
    hr = queue->GetCall(i, &r.address, &r.port, &r.pages, &r.type);
    rows[r.address] = r;
  }
  if (hr != S_OK) why = "the queue could not be read: " + std::to_string(hr);
  return hr == S_OK;
}

TEST(RpcMessageFlow, EverySubmittingMethodPutsAMessageIntoTheFlow) {
  RunningService service;
  ASSERT_TRUE(service.Ready());
  const std::string host = "127.0.0.1";
  const std::string port = ClosedPort();

  // The TAP devices are dialled: with no modem configured their calls wait in the queue. The network
  // devices are called at a port nothing listens on: their calls fail, with a line in the result log.
  struct Case {
    std::vector<std::string> args;
    std::string recipient;
    std::string entry;  // as the queue shows it (passwords left out); empty: not looked for in the queue
  } cases[] = {
      {{"IClient", "SendMessage", "me", "pager1", "A/TAP:5551234/123///80/0/0/ffffff/ffffff", "Hello one"},
       "pager1", "TAP:5551234"},
      {{"IMessaging", "SendTAP", "me", "pager2", "5551235", "", "sesame", "1", "80", "456", "Hello two"},
       "pager2", "TAP:5551235:::1"},
      {{"IMessaging", "SendSNPP", "me", "pager3", host, port, "80", "789", "Hello three"}, "pager3", ""},
      {{"IMessaging", "SendWCTP", "me", "pager4", host, port, "/wctp/in", "80", "111", "Hello four"}, "pager4", ""},
      {{"IMessaging", "SendSMPP", "me", "pager5", host, port, "user", "secretpw", "VMA", "1234", "80", "222",
        "Hello five"},
       "pager5", ""},
  };
  for (const Case& c : cases) {
    ProgramResult sent = RunProgram(kRpc, c.args);
    EXPECT_EQ(sent.exit_code, 0) << c.args[1] << ": " << sent.output;
    EXPECT_NE(sent.output.find_first_of("0123456789"), std::string::npos) << c.args[1] << ": the page's id";
  }
  ProgramResult group = RunProgram(kRpc, {"IClient", "LogGroupSend", "me", "Sales", "Hello all"});
  EXPECT_EQ(group.exit_code, 0) << group.output;

  std::map<std::string, Row> rows;
  int32_t count = 0;
  std::string why;
  ASSERT_TRUE(ReadQueue(rows, count, why)) << why;
  for (const Case& c : cases) {
    if (c.entry.empty()) continue;
    ASSERT_TRUE(rows.count(c.entry)) << c.recipient << " is not queued under " << c.entry;
    EXPECT_EQ(rows[c.entry].port, "") << "a TAP call waits for a modem port";
    EXPECT_EQ(rows[c.entry].pages, 1);
    EXPECT_EQ(rows[c.entry].type, 1) << "alphanumeric";
  }
  for (const auto& [entry, row] : rows) {
    EXPECT_EQ(entry.find("sesame"), std::string::npos) << "no password leaves the service: " << entry;
    EXPECT_EQ(entry.find("secretpw"), std::string::npos) << "no password leaves the service: " << entry;
  }

  // GetCall answers 6 for an index outside its object's snapshot (the queue only shrinks from here).
  struct Probe {
    std::vector<std::string> args;
    std::string output;
  } probes[] = {
      {{"ICallList", "Snapshot", "GetCall", "-1"}, "HRESULT 0x00000006\n"},
      {{"ICallList", "Snapshot", "GetCall", std::to_string(count)}, "HRESULT 0x00000006\n"},
      {{"ICallList", "GetCall", "0"}, "HRESULT 0x00000006\n"},  // before any snapshot of its own object
  };
  for (const Probe& p : probes) {
    ProgramResult r = RunProgram(kRpc, p.args);
    EXPECT_EQ(r.exit_code, 0) << "6 is a success: " << r.output;
    EXPECT_EQ(r.output, p.output) << p.args.back();
  }

  // Every message is in the result log once it ended: the network ones when their delivery failed,
  // the waiting ones at the stop at the latest.
  ProgramResult stopped = service.Stop();
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  const std::string log = service.ResultLog();
  for (const Case& c : cases) EXPECT_NE(log.find(c.recipient), std::string::npos) << c.recipient << "\n" << log;
  const std::string groupLog = qvnx::testing::ReadText(service.root().path() / "program" / "Sales.log");
  EXPECT_NE(groupLog.find("\"me\",\"Hello all\""), std::string::npos) << "the group send is logged: " << groupLog;
  for (const char* secret : {"sesame", "secretpw"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Every form of address a caller may give, as the address or as a name: each is refused at the call, or
// its passwords are masked in the result log, in every trace (all categories on) and in every other
// file under the root. Each secret is marked "PW" so one search finds any that got through.
TEST(RpcMessageFlow, AddressFormsAreRefusedOrMaskedInTheResultLogAndTraces) {
  RunningService service(0xFFFFFFFF);
  ASSERT_TRUE(service.Ready());
  const std::string network = "127.0.0.1:" + ClosedPort();
  const std::string tail = "/123//APW/80/0/0/ffffff/ffffff";
  struct Case {
    std::vector<std::string> args;
    bool refused;        // E_INVALIDARG, nothing submitted; otherwise a line in the result log
    std::string logged;  // what of the line shows it was submitted ("": the to-name, args[3])
  } cases[] = {
      // Well formed: TAP (waits for a modem until the stop), a direct line with fields, SMPP, WCTP.
      {{"IClient", "SendMessage", "me", "form-tap", "A/TAP:5551234:300:PW:0" + tail, "m"}, false},
      {{"IClient", "SendMessage", "me", "form-line", "A/COM1:9600:PW" + tail, "m"}, false},
      {{"IClient", "SendMessage", "me", "form-smpp", "A/SMPP:" + network + ":u:PW::" + tail, "m"}, false},
      {{"IClient", "SendMessage", "me", "form-wctp", "T/WCTP:" + network + ":p:0:me:PW:80" + tail, "m"}, false},
      {{"IMessaging", "SendSMPP", "me", "form-one-off", "127.0.0.1", "1", "u", "PW", "t", "a", "80", "1", "m"},
       false},
      // No device address (a kind in lower case, after a blank, another letter): invalid, masked whole.
      {{"IClient", "SendMessage", "me", "form-lower", "a/SMPP:" + network + ":u:PW::" + tail, "m"}, false},
      {{"IClient", "SendMessage", "me", "form-blank", " A/TAP:5551234" + tail, "m"}, false},
      {{"IClient", "SendMessage", "me", "form-x", "x/TAP:5551234:300:PW" + tail, "m"}, false},
      // Entries with ":" that name no protocol, and SMPP values longer than SMPP allows: refused.
      {{"IClient", "SendMessage", "me", "form-foo", "A/FOO:1:2:PW" + tail, "m"}, true},
      {{"IClient", "SendMessage", "me", "form-split", "A/S MPP:h:1:u:PW::" + tail, "m"}, true},
      {{"IClient", "SendMessage", "me", "form-nbsp", "A/\xA0SMPP:h:1:u:PW::" + tail, "m"}, true},
      {{"IClient", "SendMessage", "me", "form-long-entry", "A/SMPP:" + network + ":u:PW3456789::" + tail, "m"}, true},
      {{"IMessaging", "SendSMPP", "me", "form-long-one-off", "127.0.0.1", "1", "u", "PW3456789", "t", "a", "80",
        "1", "m"},
       true},
      // An SMPP source address longer than SMPP allows (20 characters): refused like the bind values.
      {{"IClient", "SendMessage", "me", "form-long-source", "A/SMPP:" + network + ":u:PW::012345678901234567890" + tail,
        "m"},
       true},
      {{"IMessaging", "SendSMPP", "me", "form-long-source-one-off", "127.0.0.1", "1", "u", "PW", "t",
        "012345678901234567890", "80", "1", "m"},
       true},
      // Names that are addresses in some spelling, or hold an access entry: masked where they are shown.
      {{"IClient", "SendMessage", "me", "PAGE:a/SMPP:h:1:usr:PW::" + tail, "A/SMPP:" + network + ":u:PW::" + tail, "m"},
       false, "\"PAGE:/SMPP:h:1:usr:::////////\""},
      {{"IClient", "SendMessage", "me", " A/SNPP:h:444:0:1:u:PW:80" + tail, "A/TAP:5551235" + tail, "m"}, false,
       "\"/SNPP:h:444:0:1:u::80////////\""},
      {{"IClient", "SendMessage", "me", "x/PW:5551236" + tail, "A/TAP:5551236" + tail, "m"}, false,
       "A/TAP:5551236/123///80/0/0/ffffff/ffffff\",\"/:////////\""},
      {{"IClient", "SendMessage", "PAGE: t/SNPP:h:444:0:1:u:PW:80/1", "form-from", "A/TAP:5551237" + tail, "m"}, false,
       "\"PAGE:/SNPP:h:444:0:1:u::80/\""},
  };
  for (const Case& c : cases) {
    ProgramResult sent = RunProgram(kRpc, c.args);
    if (c.refused) {
      EXPECT_NE(sent.exit_code, 0) << c.args[3];
      EXPECT_NE(sent.output.find("HRESULT 0x80070057"), std::string::npos) << c.args[3] << ": " << sent.output;
    } else {
      EXPECT_EQ(sent.exit_code, 0) << c.args[3] << ": " << sent.output;
    }
  }
  ProgramResult stopped = service.Stop();
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  const std::string log = service.ResultLog();
  for (const Case& c : cases) {
    const std::string& logged = c.logged.empty() ? c.args[3] : c.logged;
    EXPECT_EQ(log.find(logged) == std::string::npos, c.refused) << logged << "\n" << log;
  }
  EXPECT_EQ(log.find("PW"), std::string::npos) << log;
  const std::string traces = service.EventLog();
  EXPECT_NE(traces.find("Looking for matching call"), std::string::npos) << "the traces are on";
  const size_t leak = traces.find("PW");
  EXPECT_EQ(leak, std::string::npos) << traces.substr(leak - std::min<size_t>(leak, 300), 600);
  // Nor does any other file under the root but the programs installed there.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(service.root().path())) {
    using std::filesystem::perms;
    if (!entry.is_regular_file() || (entry.status().permissions() & perms::owner_exec) != perms::none) continue;
    const std::string text = qvnx::testing::ReadText(entry.path());
    const size_t at = text.find("PW");
    EXPECT_EQ(at, std::string::npos) << entry.path() << ": " << text.substr(at - std::min<size_t>(at, 200), 400);
  }
}

// Connects to the socket and reads the greeting; -1 when that fails.
int GreetedConnection(const std::filesystem::path& socket) {
  int fd = qvnx::rpc::ConnectUnix(socket);
  if (fd < 0) return -1;
  qvnx::rpc::SetSocketTimeouts(fd, 10000);
  unsigned char header[4];
  if (::recv(fd, header, 4, MSG_WAITALL) != 4) {
    ::close(fd);
    return -1;
  }
  std::string body((size_t{header[0]} << 24) | (size_t{header[1]} << 16) | (size_t{header[2]} << 8) | header[3], '\0');
  if (::recv(fd, body.data(), body.size(), MSG_WAITALL) != static_cast<ssize_t>(body.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the server ends the connection within 10 s (whatever it sends before is skipped).
bool ClosedByServer(int fd) {
  char buffer[4096];
  for (int i = 0; i < 100; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return false;
}

// Runs `body` in a child process that has dropped to the account nobody (no groups); its HRESULT.
HRESULT AsNobody(const std::function<HRESULT()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return E_FAIL;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    HRESULT hr = E_FAIL;
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) hr = body();
    (void)!::write(pipe_fds[1], &hr, sizeof hr);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  HRESULT hr = E_FAIL;
  if (pid < 0 || ::read(pipe_fds[0], &hr, sizeof hr) != sizeof hr) hr = E_FAIL;
  ::close(pipe_fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return hr;
}

TEST(RpcMessageFlow, OutsidersAndBadFramesAreTurnedAwayAndNothingElseEnds) {
  RunningService service;
  ASSERT_TRUE(service.Ready());
  // A client that keeps its connection and object throughout.
  std::unique_ptr<CallListProxy> kept;
  ASSERT_EQ(CallListProxy::Create(kService, kept), S_OK);
  ASSERT_EQ(kept->Snapshot(), S_OK);

  if (::geteuid() == 0) {
    // Open the way to the socket for everyone: what refuses "nobody" is then the server's own check.
    ::chmod(service.root().path().c_str(), 0711);
    ::chmod((service.root().path() / "run").c_str(), 0711);
    ::chmod(service.socket().c_str(), 0666);
    HRESULT hr = AsNobody([] {
      std::unique_ptr<ClientProxy> client;
      return ClientProxy::Create(kService, client);
    });
    EXPECT_EQ(hr, E_ACCESSDENIED) << std::hex << hr;
    ::chmod(service.socket().c_str(), 0660);
  } else {
    std::cout << "skipped the outsider's call: it needs root to act as another account\n";
  }

  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"a length above the limit", qvnx::rpc::FrameHeader(0x7fffffff)},
      {"a length of 0", qvnx::rpc::FrameHeader(0)},
      {"a body that is not JSON", qvnx::rpc::FrameHeader(9) + "{not json"},
      {"a request of no known kind", qvnx::rpc::FrameHeader(16) + R"({"op":"reboot"})" + " "},
  };
  for (const Case& c : cases) {
    int fd = GreetedConnection(service.socket());
    ASSERT_GE(fd, 0) << c.label;
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    EXPECT_TRUE(ClosedByServer(fd)) << c.label;
    ::close(fd);
    EXPECT_EQ(kept->Snapshot(), S_OK) << c.label << ": the other connection goes on";
    ProgramResult r = RunProgram(kRpc, {"ICallList", "Snapshot", "GetCount"});
    EXPECT_EQ(r.output, "0\n") << c.label << ": new callers are served";
  }

  kept.reset();
  ProgramResult stopped = service.Stop();
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  EXPECT_FALSE(std::filesystem::exists(service.socket())) << "the listener is closed with the service";
}

}  // namespace
