// The server and the client library over the local socket: objects made, called and released; what a
// broken connection takes with it; calls served at once; the stop; the class lookup by registration.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/rpc/class_notice.h"
#include "platform/rpc/client.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/rpc_errors.h"
#include "platform/rpc/tests/rpc_fixture.h"

namespace qvnx::rpc {
namespace {

using testing::kTestClass;
using testing::kTestIid;
using testing::kTestService;
using testing::RawClient;
using testing::TestServer;
using testing::WaitForLive;
namespace fs = std::filesystem;

const Destination kLocal{kTestService, ""};
constexpr HRESULT kNotYet = MakeHResult(0x8000000A);  // E_PENDING: the call has not returned

TEST(RpcServer, ObjectsAreMadeCalledAndReleased) {
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);

  struct stat st {};
  ASSERT_EQ(::stat(t.server().socket_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(t.server().socket_path(), root.path() / "run" / "RpcTest.sock");

  std::unique_ptr<RemoteObject> object;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, object), S_OK);
  EXPECT_EQ(t.state().live.load(), 1);
  Values out;
  Values in{std::string("text \xe9"), int32_t{-5}, std::string()};
  EXPECT_EQ(object->Invoke("Echo", in, out), S_OK);
  EXPECT_EQ(out, in);
  EXPECT_EQ(object->Invoke("Fail", {}, out), E_FAIL);
  EXPECT_TRUE(out.empty()) << "a failed call sends no results";
  EXPECT_EQ(object->Invoke("Throw", {}, out), E_UNEXPECTED);
  EXPECT_EQ(object->Invoke("Echo", {int32_t{1}}, out), S_OK) << "the object survives a throwing call";
  object.reset();
  EXPECT_TRUE(WaitForLive(t.state(), 0)) << "release destroys the object";
}

// The run directory gives other users nothing; the access group's members reach the socket because the
// server hands the directory, as the socket, to that group.
TEST(RpcServer, TheRunDirectoryAndTheSocketBelongToTheAccessGroup) {
  gid_t other = 4242;  // root may hand a file to any group
  if (::geteuid() != 0) {
    std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
    groups.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
    auto found = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
    if (found == groups.end()) GTEST_SKIP() << "needs root or a second group";
    other = *found;
  }
  qvnx::testing::TempRoot root;
  ServerOptions options = TestServer::DefaultOptions();
  options.access.group_found = true;
  options.access.group = other;
  TestServer t(options);
  ASSERT_EQ(t.started(), S_OK);
  for (const std::filesystem::path& p : {root.path() / "run", t.server().socket_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_gid, other) << p;
    EXPECT_EQ(st.st_mode & S_IRWXO, 0u) << p;
  }
}

TEST(RpcServer, CreationFailuresAndUnknownHandles) {
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  std::unique_ptr<RemoteObject> object;
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const struct {
    const char* label;
    std::string clsid;
    std::string iid;
    HRESULT want;
  } creates[] = {
      {"another class", "{00000000-0000-0000-0000-000000000000}", kTestIid, REGDB_E_CLASSNOTREG},
      {"class id without braces", kTestClass.substr(1, 36), kTestIid, REGDB_E_CLASSNOTREG},
      {"another interface", kTestClass, "{00000000-0000-0000-C000-000000000046}", E_NOINTERFACE},
      {"interface id cut short", kTestClass, kTestIid.substr(0, 37), E_NOINTERFACE},
      {"interface id not hexadecimal", kTestClass, "{0A1B2C3D-1111-4000-8000-00000000000Z}", E_NOINTERFACE},
      {"ids compare without case", lower(kTestClass), lower(kTestIid), S_OK},
  };
  for (const auto& c : creates) {
    EXPECT_EQ(CreateInstance(c.clsid, c.iid, kLocal, object), c.want) << c.label;
  }
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, Destination{"NoSuchService", ""}, object), CO_E_SERVER_EXEC_FAILURE);
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, Destination{"../escape", ""}, object), E_INVALIDARG);

  RawClient raw(t.server().socket_path());
  ASSERT_EQ(raw.greeting(), S_OK);
  for (const char* body : {R"({"op":"call","handle":99,"method":"Echo","in":[]})", R"({"op":"release","handle":99})"}) {
    Response r;
    ASSERT_TRUE(DecodeResponse(raw.Call(body), r)) << body;
    EXPECT_EQ(r.hr, RPC_E_DISCONNECTED) << body;
  }
  // A handle of one connection means nothing on another.
  Response created;
  ASSERT_TRUE(DecodeResponse(raw.Call(R"({"op":"create","clsid":")" + kTestClass + R"(","iid":")" + kTestIid + "\"}"),
                             created));
  ASSERT_EQ(created.hr, S_OK);
  RawClient other(t.server().socket_path());
  Response r;
  ASSERT_TRUE(DecodeResponse(other.Call(R"({"op":"call","handle":)" + std::to_string(created.handle) +
                                        R"(,"method":"Echo","in":[]})"),
                             r));
  EXPECT_EQ(r.hr, RPC_E_DISCONNECTED);
}

TEST(RpcServer, ObjectsOfAConnectionAreReleasedWhenItCloses) {
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  {
    RawClient raw(t.server().socket_path());
    ASSERT_EQ(raw.greeting(), S_OK);
    const std::string create = R"({"op":"create","clsid":")" + kTestClass + R"(","iid":")" + kTestIid + "\"}";
    for (int i = 0; i < 3; ++i) {
      Response r;
      ASSERT_TRUE(DecodeResponse(raw.Call(create), r));
      ASSERT_EQ(r.hr, S_OK);
    }
    EXPECT_EQ(t.state().live.load(), 3);
  }  // the client goes away without releasing anything
  EXPECT_TRUE(WaitForLive(t.state(), 0));
}

std::string Frame(const std::string& body) { return FrameHeader(static_cast<uint32_t>(body.size())) + body; }

TEST(RpcServer, ABadFrameClosesThatConnectionOnly) {
  qvnx::testing::TempRoot root;
  ServerOptions options = TestServer::DefaultOptions();
  options.max_frame_bytes = 4096;
  TestServer t(options);
  ASSERT_EQ(t.started(), S_OK);
  std::unique_ptr<RemoteObject> good;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, good), S_OK);

  const std::string create = R"({"op":"create","clsid":")" + kTestClass + R"(","iid":")" + kTestIid + "\"}";
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"oversized length", FrameHeader(4097)},
      {"oversized length with a body", FrameHeader(100000) + std::string(100000, '{')},
      {"zero length", FrameHeader(0)},
      {"not JSON", Frame("not json")},
      {"JSON of the wrong shape", Frame("[]")},
      {"unknown op", Frame(R"({"op":"reboot"})")},
      {"a value of no Automation type", Frame(R"({"op":"call","handle":1,"method":"Echo","in":[{}]})")},
  };
  for (const Case& c : cases) {
    RawClient bad(t.server().socket_path());
    ASSERT_EQ(bad.greeting(), S_OK) << c.label;
    Response r;
    ASSERT_TRUE(DecodeResponse(bad.Call(create), r)) << c.label;
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(t.state().live.load(), 2) << c.label;
    bad.SendBytes(c.bytes);
    EXPECT_TRUE(bad.ClosedByServer()) << c.label;
    EXPECT_TRUE(WaitForLive(t.state(), 1)) << c.label << ": the bad connection's object is released";
    Values out;
    EXPECT_EQ(good->Invoke("Echo", {int32_t{1}}, out), S_OK) << c.label << ": the other connection goes on";
  }
}

TEST(RpcServer, FrameLimitOnBothSides) {
  qvnx::testing::TempRoot root;
  ServerOptions options = TestServer::DefaultOptions();
  options.max_frame_bytes = 512;
  TestServer t(options);
  ASSERT_EQ(t.started(), S_OK);
  std::shared_ptr<Connection> connection;
  ASSERT_EQ(Connection::Open(kLocal, kTestClass, connection, 512), S_OK);
  uint32_t handle = 0;
  ASSERT_EQ(connection->CreateObject(kTestClass, kTestIid, handle), S_OK);
  Values out;
  EXPECT_EQ(connection->Invoke(handle, "Echo", {std::string(600, 'a')}, out), kHrClientCantMarshal)
      << "the client does not send what the server would refuse";
  EXPECT_EQ(connection->Invoke(handle, "Big", {int32_t{600}}, out), kHrServerCantMarshal)
      << "a result above the limit is answered with an error, not sent";
  EXPECT_EQ(connection->Invoke(handle, "Big", {int32_t{100}}, out), S_OK) << "the connection is still in step";
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<std::string>(out[0]).size(), 100u);
}

TEST(RpcServer, CallsOfDifferentConnectionsRunAtOnce) {
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  std::unique_ptr<RemoteObject> slow;
  std::unique_ptr<RemoteObject> quick;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, slow), S_OK);
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, quick), S_OK);
  std::atomic<HRESULT> slow_result{kNotYet};
  std::thread caller([&] {
    Values out;
    slow_result = slow->Invoke("Block", {}, out);
  });
  ASSERT_TRUE(t.state().entered.Wait(10000));
  // The first call is held inside the server; others are still answered.
  for (int i = 0; i < 5; ++i) {
    Values out;
    EXPECT_EQ(quick->Invoke("Echo", {int32_t{i}}, out), S_OK);
    EXPECT_EQ(out, (Values{int32_t{i}}));
  }
  EXPECT_EQ(slow_result.load(), kNotYet);
  t.state().release.Set();
  caller.join();
  EXPECT_EQ(slow_result.load(), S_OK);
}

TEST(RpcServer, StopWaitsForCallsInProgressAndReleasesEverything) {
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  std::unique_ptr<RemoteObject> busy;
  std::unique_ptr<RemoteObject> idle;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, busy), S_OK);
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, idle), S_OK);
  std::thread caller([&] {
    Values out;
    (void)busy->Invoke("Block", {}, out);  // the test watches the server; this call's answer varies
  });
  ASSERT_TRUE(t.state().entered.Wait(10000));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    t.server().Stop();
    stopped = true;
  });
  // The stop ends the idle connection at once, but cannot end while the call runs; once the call
  // returns, everything goes.
  ASSERT_TRUE(WaitForLive(t.state(), 1));
  EXPECT_FALSE(stopped.load());
  t.state().release.Set();
  stopper.join();
  caller.join();
  EXPECT_EQ(t.state().live.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(t.server().socket_path())) << "the socket file is removed";
  Values out;
  EXPECT_EQ(idle->Invoke("Echo", {}, out), RPC_E_DISCONNECTED);
  EXPECT_EQ(idle->Invoke("Echo", {}, out), RPC_E_DISCONNECTED) << "a lost connection stays lost";
  std::unique_ptr<RemoteObject> late;
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, late), CO_E_SERVER_EXEC_FAILURE);
}

TEST(RpcServer, OneServerPerServiceAndStaleSocketsReplaced) {
  qvnx::testing::TempRoot root;
  TestServer first;
  ASSERT_EQ(first.started(), S_OK);
  TestServer second;
  EXPECT_EQ(second.started(), HRESULT_FROM_WIN32(ERROR_SERVICE_ALREADY_RUNNING));
  std::unique_ptr<RemoteObject> object;
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, object), S_OK) << "the first server still answers";
  object.reset();
  first.server().Stop();

  // A socket file left behind by a server that died is taken over.
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = ServiceSocketPath(kTestService).string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  TestServer third;
  EXPECT_EQ(third.started(), S_OK);
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, object), S_OK);

  ServerOptions bad = TestServer::DefaultOptions();
  for (const char* name : {"", "../x", "a/b", ".hidden"}) {
    bad.service_name = name;
    Server s;
    EXPECT_EQ(s.Start(bad), E_INVALIDARG) << name;
  }
}

TEST(RpcClient, TheClassRegistrationNamesTheService) {
  qvnx::testing::TempRoot root;
  std::unique_ptr<RemoteObject> object;
  const Destination by_class{"", ""};
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, by_class, object), REGDB_E_CLASSNOTREG)
      << "no registration, no server";

  // The registration names the service; it wins over the running servers' notices.
  const std::string appid = "{0A1B2C3D-1111-4000-8000-0000000000AA}";
  registry::RegKey cls;
  ASSERT_EQ(cls.Create(registry::Hive::kClassesRoot, "CLSID\\" + kTestClass), ERROR_SUCCESS);
  ASSERT_EQ(cls.SetString("AppID", appid), ERROR_SUCCESS);
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, by_class, object), REGDB_E_CLASSNOTREG) << "AppID key missing";
  registry::RegKey app;
  ASSERT_EQ(app.Create(registry::Hive::kClassesRoot, "AppID\\" + appid), ERROR_SUCCESS);
  ASSERT_EQ(app.SetString("LocalService", "OtherService"), ERROR_SUCCESS);
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  std::string service;
  EXPECT_EQ(FindClassService(kTestClass, service), S_OK);
  EXPECT_EQ(service, "OtherService");
  ASSERT_EQ(app.SetString("LocalService", kTestService), ERROR_SUCCESS);
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, by_class, object), S_OK);

  // A classes hive that cannot be read is reported as such, not as a class that is not registered.
  ASSERT_TRUE(base::WriteFileAtomic(root.path() / "registry" / "HKCR.json", "{ not json"));
  t.server().Stop();
  EXPECT_EQ(FindClassService(kTestClass, service), HRESULT_FROM_WIN32(ERROR_CANTREAD));
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, by_class, object), HRESULT_FROM_WIN32(ERROR_CANTREAD));
}

// A caller without a registration it can read finds the running server by the notice beside its
// socket, and only by a notice that no one else could have written.
TEST(RpcClient, WithoutARegistrationTheRunningServersNoticeNamesTheService) {
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  const fs::path notice = ClassNoticePath(kTestService);
  struct stat st {};
  ASSERT_EQ(::stat(notice.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string service;
  EXPECT_EQ(FindClassService(kTestClass, service), S_OK);
  EXPECT_EQ(service, kTestService);
  EXPECT_EQ(FindClassService("{0A1B2C3D-1111-4000-8000-0000000000FF}", service), REGDB_E_CLASSNOTREG);
  std::unique_ptr<RemoteObject> object;
  EXPECT_EQ(CreateInstance(kTestClass, kTestIid, Destination{"", ""}, object), S_OK);
  object.reset();

  // Notices the caller does not take: one others may write, one whose service has no socket, and a
  // second one naming the class (the caller cannot tell which one serves it).
  ::chmod(notice.c_str(), 0660);
  EXPECT_EQ(FindClassService(kTestClass, service), REGDB_E_CLASSNOTREG) << "a notice the group may write";
  ::chmod(notice.c_str(), 0640);
  const fs::path stale = ClassNoticePath("Gone");
  ASSERT_TRUE(base::WriteFileAtomic(stale, kTestClass + "\n", 0640));
  EXPECT_EQ(FindClassService(kTestClass, service), S_OK) << "the notice of a service without a socket";
  EXPECT_EQ(service, kTestService);
  ServerOptions second_options = TestServer::DefaultOptions();
  second_options.service_name = "Second";
  TestServer second(second_options);
  ASSERT_EQ(second.started(), S_OK);
  EXPECT_EQ(FindClassService(kTestClass, service), REGDB_E_CLASSNOTREG) << "two servers name the class";
  second.server().Stop();
  EXPECT_FALSE(fs::exists(ClassNoticePath("Second"))) << "the notice goes with the socket";
  EXPECT_EQ(FindClassService(kTestClass, service), S_OK);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(notice.c_str(), 65534, 65534), 0);
    EXPECT_EQ(FindClassService(kTestClass, service), REGDB_E_CLASSNOTREG) << "a notice of another account";
  }
}

// A caller whom the socket file's mode keeps out is told access is denied (not that no server runs).
TEST(RpcClient, ACallerKeptOutByTheSocketModeIsDeniedAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a caller under another account";
  qvnx::testing::TempRoot root;
  TestServer t;
  ASSERT_EQ(t.started(), S_OK);
  ::chmod(root.path().c_str(), 0711);
  ::chmod((root.path() / "run").c_str(), 0711);
  // The socket keeps its mode 0660: the forked caller (uid/gid 65534) is neither its owner nor in its group.
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::unique_ptr<RemoteObject> object;
    HRESULT hr = CreateInstance(kTestClass, kTestIid, kLocal, object);
    ::_exit(hr == E_ACCESSDENIED ? 0 : hr == CO_E_SERVER_EXEC_FAILURE ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: taken for a server that does not run; 4: another result";
  EXPECT_EQ(t.state().created.load(), 0);
}

}  // namespace
}  // namespace qvnx::rpc

namespace qvnx::rpc {
namespace {

// A full server makes room for a new caller by closing the connection that has waited longest without
// a request in progress (never yet sent one, or sent nothing since its last answer). Only when every
// connection is in a call is the new caller told the server is too busy.
TEST(RpcServer, AFullServerClosesItsLongestIdleConnectionForANewCaller) {
  qvnx::testing::TempRoot root;
  ServerOptions options = TestServer::DefaultOptions();
  options.max_connections = 2;
  TestServer t(options);
  ASSERT_EQ(t.started(), S_OK);
  const std::string create = R"({"op":"create","clsid":")" + kTestClass + R"(","iid":")" + kTestIid + "\"}";

  RawClient silent(t.server().socket_path());
  ASSERT_EQ(silent.greeting(), S_OK);
  RawClient between_calls(t.server().socket_path());
  ASSERT_EQ(between_calls.greeting(), S_OK);
  Response r;
  ASSERT_TRUE(DecodeResponse(between_calls.Call(create), r));
  ASSERT_EQ(r.hr, S_OK);

  std::unique_ptr<RemoteObject> newcomer;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, newcomer), S_OK) << "the newest caller is served";
  EXPECT_TRUE(silent.EndedByServerWithin(30000)) << "the connection idle the longest made room";
  std::unique_ptr<RemoteObject> next;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, next), S_OK);
  EXPECT_TRUE(between_calls.EndedByServerWithin(30000)) << "then the one idle since its last answer";
  EXPECT_TRUE(WaitForLive(t.state(), 2)) << "its object went with it";

  // Both connections now in calls: nothing can be closed, the caller is told so.
  std::thread first([&] {
    Values out;
    (void)newcomer->Invoke("Block", {}, out);  // the test watches the server; this call's answer varies
  });
  std::thread second([&] {
    Values out;
    (void)next->Invoke("Block", {}, out);  // the test watches the server; this call's answer varies
  });
  for (int i = 0; i < 1000 && t.state().blocked.load() < 2; ++i) ::usleep(10000);
  EXPECT_EQ(t.state().blocked.load(), 2);
  std::unique_ptr<RemoteObject> refused;
  if (t.state().blocked.load() == 2) {
    EXPECT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, refused), kHrServerTooBusy);
  }
  t.state().release.Set();
  first.join();
  second.join();
  Values out;
  EXPECT_EQ(newcomer->Invoke("Echo", {int32_t{1}}, out), S_OK) << "calls in progress are never cut";
  EXPECT_EQ(next->Invoke("Echo", {int32_t{1}}, out), S_OK);
}

// Connections stalled inside a request (half a header sent, then nothing) give way to a new caller as
// idle ones do: 64 of them, each reconnecting when closed, once locked every caller out until their
// frame limit ran out.
TEST(RpcServer, StalledConnectionsGiveWayToANewCaller) {
  qvnx::testing::TempRoot root;
  ServerOptions options = TestServer::DefaultOptions();
  options.max_connections = 2;
  TestServer t(options);
  ASSERT_EQ(t.started(), S_OK);
  std::vector<std::unique_ptr<RawClient>> stalled;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2; ++i) {
      auto raw = std::make_unique<RawClient>(t.server().socket_path());
      ASSERT_EQ(raw->greeting(), S_OK);
      // Two bytes: once the server has read both it is inside the request, waiting for the rest.
      ASSERT_TRUE(raw->SendBytes(FrameHeader(100).substr(0, 2)));
      ASSERT_TRUE(raw->ServerReadAllWithin(30000));
      stalled.push_back(std::move(raw));
    }
    std::unique_ptr<RemoteObject> caller;
    ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, caller), S_OK) << "round " << round;
    Values out;
    EXPECT_EQ(caller->Invoke("Echo", {int32_t{round}}, out), S_OK);
  }
}

// A connection must send its first request within the greeting limit and each frame within the frame
// limit once it has begun; a caller that waits between its calls keeps its connection.
TEST(RpcServer, SilentAndHalfSentConnectionsAreClosedInTime) {
  qvnx::testing::TempRoot root;
  ServerOptions options = TestServer::DefaultOptions();
  options.greeting_timeout_ms = 200;
  options.frame_timeout_ms = 200;
  TestServer t(options);
  ASSERT_EQ(t.started(), S_OK);
  std::unique_ptr<RemoteObject> patient;
  ASSERT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, patient), S_OK);

  const std::string create = R"({"op":"create","clsid":")" + kTestClass + R"(","iid":")" + kTestIid + "\"}";
  struct Case {
    const char* label;
    bool first_call;    // one full request answered before
    std::string bytes;  // then sent, and nothing more
  } cases[] = {
      {"nothing after the greeting", false, ""},
      {"half a header as the first request", false, FrameHeader(10).substr(0, 2)},
      {"half a body", true, FrameHeader(100) + "{\"op\":"},
      {"half a header after a call", true, FrameHeader(10).substr(0, 3)},
  };
  for (const Case& c : cases) {
    RawClient raw(t.server().socket_path());
    ASSERT_EQ(raw.greeting(), S_OK) << c.label;
    if (c.first_call) {
      Response r;
      ASSERT_TRUE(DecodeResponse(raw.Call(create), r)) << c.label;
    }
    if (!c.bytes.empty()) {
      ASSERT_TRUE(raw.SendBytes(c.bytes)) << c.label;
    }
    EXPECT_TRUE(raw.EndedByServerWithin(30000)) << c.label;
  }
  EXPECT_TRUE(WaitForLive(t.state(), 1));
  // Waiting between calls has no limit: three silent connections opened one after another, each closed by
  // the server at its limit, prove the patient connection has sat idle for three times both limits.
  for (int i = 0; i < 3; ++i) {
    RawClient silent(t.server().socket_path());
    ASSERT_EQ(silent.greeting(), S_OK);
    EXPECT_TRUE(silent.EndedByServerWithin(30000)) << "silent connection " << i;
  }
  Values out;
  EXPECT_EQ(patient->Invoke("Echo", {int32_t{7}}, out), S_OK);
  EXPECT_EQ(out, (Values{int32_t{7}}));
}

// What the client makes of a local socket whose server answers the connection but does not greet: a
// server that ends it (it is stopping) is not serving; a greeting that cannot be read is invalid data.
TEST(RpcClient, AServerThatDoesNotGreetIsNotServing) {
  qvnx::testing::TempRoot root;
  const std::filesystem::path path = ServiceSocketPath(kTestService);
  std::filesystem::create_directories(path.parent_path());
  struct Case {
    const char* label;
    std::string sent;  // before the server closes the connection
    HRESULT expected;
  } cases[] = {
      {"closed at once", "", CO_E_SERVER_EXEC_FAILURE},
      {"closed inside the greeting", FrameHeader(10) + "{\"ver", CO_E_SERVER_EXEC_FAILURE},
      {"a greeting that is not one", FrameHeader(2) + "[]", kHrInvalidData},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::thread server([&] {
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      if (!c.sent.empty()) (void)!::write(fd, c.sent.data(), c.sent.size());
      ::close(fd);
    });
    std::unique_ptr<RemoteObject> object;
    EXPECT_EQ(CreateInstance(kTestClass, kTestIid, kLocal, object), c.expected) << c.label;
    server.join();
    ::close(listener);
  }
}

}  // namespace
}  // namespace qvnx::rpc
