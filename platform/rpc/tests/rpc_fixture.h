#pragma once
// What the layer's tests share: a test class whose objects count themselves and can hold a call open,
// a server of it on a private root, and a raw client that speaks frames directly.

#include <atomic>
#include <memory>
#include <string>

#include "platform/com/guid.h"
#include "platform/rpc/channel.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/server.h"
#include "platform/sync/event.h"
#include "tests/support/temp_root.h"

namespace qvnx::rpc::testing {

// The test class and its interface as the server registers them, and as the client sends them.
inline constexpr CLSID kTestClassId = com::GuidLiteral("{0A1B2C3D-1111-4000-8000-000000000001}");
inline constexpr IID kTestIidId = com::GuidLiteral("{0A1B2C3D-1111-4000-8000-000000000002}");
inline const std::string kTestClass = com::GuidToString(kTestClassId);
inline const std::string kTestIid = com::GuidToString(kTestIidId);
inline const std::string kTestService = "RpcTest";

// Shared by every object of the test class. Methods:
//   "Echo"  (any values)    -> the same values
//   "Block" ()              -> counts itself in `blocked`, sets `entered`, waits for `release`, then S_OK
//   "Big"   (n)             -> one text of n "x"
//   "Fail"  ()              -> E_FAIL (with an out value that must not reach the caller)
//   "Throw" ()              -> throws
struct TestClassState {
  std::atomic<int> live{0};
  std::atomic<int> created{0};
  std::atomic<int> blocked{0};  // "Block" calls entered so far
  sync::Event entered{sync::ResetMode::kManual};
  sync::Event release{sync::ResetMode::kManual};
};

// The class object: objects for kTestIidId, E_NOINTERFACE for other interfaces.
ClassObject TestClass(TestClassState& state);

// A server of the test class for the test's own root.
class TestServer {
 public:
  explicit TestServer(ServerOptions options = DefaultOptions());
  static ServerOptions DefaultOptions();
  HRESULT started() const { return started_; }
  Server& server() { return server_; }
  TestClassState& state() { return state_; }

 private:
  TestClassState state_;
  Server server_;
  HRESULT started_;
};

// Waits (real time, polling) until `live` objects remain; false after 10 s.
bool WaitForLive(const TestClassState& state, int live);

// A client socket without the client library: connects, reads the greeting, and sends what it is told.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket_path);
  bool connected() const { return channel_ != nullptr; }
  HRESULT greeting() const { return greeting_; }
  bool SendBytes(const std::string& bytes);
  bool SendFrame(const std::string& body) { return SendBytes(FrameHeader(static_cast<uint32_t>(body.size())) + body); }
  FrameStatus ReadFrame(std::string& body);
  // Sends a request body and returns the answer body ("" when the connection ended).
  std::string Call(const std::string& body);
  // True when the server ended the connection (the next read finds the end of the stream).
  bool ClosedByServer();
  // True when the server ends the connection within `ms` of real time, without anything more sent.
  bool EndedByServerWithin(int ms);
  // True when the server has read every byte sent so far within `ms` of real time.
  bool ServerReadAllWithin(int ms);

 private:
  std::unique_ptr<Channel> channel_;
  HRESULT greeting_ = E_FAIL;
};

}  // namespace qvnx::rpc::testing
