/*
 * Gives the tests both ends of a connection: a real server whose objects count themselves in a
 * shared state, and a client that sends whatever bytes it is told, even malformed ones. Tests
 * steer calls through the state's events and watch its counters, while the client's probes show
 * what the server did with the connection.
 */
#include "platform/rpc/tests/rpc_fixture.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/base/strings.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/messages.h"

namespace qvnx::rpc::testing {
namespace {

class TestObject final : public ServerObject {
 public:
  explicit TestObject(TestClassState& state) : state_(state) {
    ++state_.live;
    ++state_.created;
  }
  ~TestObject() override { --state_.live; }

  HRESULT Invoke(const std::string& method, const Values& in, Values& out) override {
    if (method == "Echo") {
      out = in;
      return S_OK;
    }
    if (method == "Block") {
      // Counted before the event is set, so a test woken by `entered` already sees this call in
      // `blocked`.
      ++state_.blocked;
      state_.entered.Set();
      state_.release.Wait(sync::kInfinite);
      return S_OK;
    }
    if (method == "Big" && in.size() == 1 && IsNumber(in[0])) {
      out.emplace_back(std::string(static_cast<size_t>(std::get<int32_t>(in[0])), 'x'));
      return S_OK;
    }
    if (method == "Fail") {
      // Filled in on purpose, so a test can check that the session drops the results of a failed
      // call.
      out.emplace_back(std::string("secret"));
      return E_FAIL;
    }
    if (method == "Throw") throw std::runtime_error("thrown inside a call");
    return MakeHResult(0x80020006);
  }

 private:
  TestClassState& state_;
};

}  // namespace

ClassObject TestClass(TestClassState& state) {
  // Holds the state by reference, so it must outlive the server; TestServer declares state_ before
  // server_, which destroys the server first.
  return [&state](const IID& iid, std::unique_ptr<ServerObject>& object) -> HRESULT {
    if (!(iid == kTestIidId)) return E_NOINTERFACE;
    object = std::make_unique<TestObject>(state);
    return S_OK;
  };
}

ServerOptions TestServer::DefaultOptions() {
  ServerOptions o;
  o.service_name = kTestService;
  o.access = MakeAccessPolicy("");
  return o;
}

TestServer::TestServer(ServerOptions options) {
  server_.RegisterClassObject(kTestClassId, TestClass(state_));
  started_ = server_.Start(options);
}

bool WaitForLive(const TestClassState& state, int live) {
  for (int i = 0; i < 1000; ++i) {
    if (state.live.load() == live) return true;
    ::usleep(10000);
  }
  return false;
}

RawClient::RawClient(const std::filesystem::path& socket_path) {
  int fd = ConnectUnix(socket_path);
  // Without a connection channel_ stays null and greeting_ stays E_FAIL; check connected() first,
  // as the other methods use the channel unchecked.
  if (fd < 0) return;
  channel_ = MakeSocketChannel(fd);
  std::string body;
  if (rpc::ReadFrame(*channel_, kDefaultMaxFrameBytes, body) != FrameStatus::kOk || !DecodeGreeting(body, greeting_)) {
    greeting_ = E_FAIL;
  }
}

bool RawClient::SendBytes(const std::string& bytes) { return channel_->WriteAll(bytes.data(), bytes.size()); }

FrameStatus RawClient::ReadFrame(std::string& body) { return rpc::ReadFrame(*channel_, kDefaultMaxFrameBytes, body); }

std::string RawClient::Call(const std::string& body) {
  std::string answer;
  if (!SendFrame(body) || ReadFrame(answer) != FrameStatus::kOk) return "";
  return answer;
}

bool RawClient::ClosedByServer() {
  char byte;
  return channel_->ReadExact(&byte, 1) != ReadStatus::kOk;
}

bool RawClient::EndedByServerWithin(int ms) {
  pollfd p{channel_->fd(), POLLIN, 0};
  // Poll also reports readable at the end of the stream, so the recv below tells an end or error
  // (0 or less) from a byte of data, which it consumes.
  if (::poll(&p, 1, ms) != 1) return false;
  char byte;
  return ::recv(channel_->fd(), &byte, 1, MSG_DONTWAIT) <= 0;
}

bool RawClient::ServerReadAllWithin(int ms) {
  // A Unix socket's send queue keeps a write until the peer has read all of it.
  for (int waited = 0; waited <= ms; waited += 5) {
    // Checked before each sleep and once more at the limit: with 10 ms the queue is read at 0, 5
    // and 10.
    int queued = 0;
    if (::ioctl(channel_->fd(), SIOCOUTQ, &queued) != 0) return false;
    if (queued == 0) return true;
    ::usleep(5000);
  }
  return false;
}

}  // namespace qvnx::rpc::testing
