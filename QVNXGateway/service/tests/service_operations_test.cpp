/*
 * Checks the service calls one at a time, without running ServiceMain: the pause and stop checks,
 * the service name and install directory, buffer formatting, counted threads and the message pump.
 * Each test therefore prepares the events, state or registry key that its call reads. The fixture
 * resets the shell around every test and runs the shell's waits 1000 times faster, while
 * std::future and sleep_for waits stay in real time.
 */
#include <signal.h>

#include <future>

#include "QVNXGateway/process/counted_thread.h"
#include "QVNXGateway/service/tests/shell_fixture.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

TEST_F(ShellTest, PauseAndStopChecks) {
  ProcessState& s = Process();
  struct Case {
    const char* label;
    bool stop, pause, cont;
    HRESULT want_check;
    // The wait for any control ranks stop before pause before continue, so "paused then resumed"
    // still gives pause there, although CheckPauseOrStop already lets the caller go on.
    uint32_t want_any, want_stop_or_continue, want_stop;
  } cases[] = {
      {"running", false, false, false, S_OK, kWaitCodeNone, kWaitCodeNone, kWaitCodeNone},
      {"resumed", false, false, true, S_OK, kWaitCodeContinue, kWaitCodeContinue, kWaitCodeNone},
      {"paused then resumed", false, true, true, S_OK, kWaitCodePause, kWaitCodeContinue, kWaitCodeNone},
      {"stopped", true, false, false, kHrStopRequested, kWaitCodeStop, kWaitCodeStop, kWaitCodeStop},
      // A continue left from an earlier resume must not hide the stop.
      {"stopped after a resume", true, false, true, kHrStopRequested, kWaitCodeStop, kWaitCodeStop, kWaitCodeStop},
      {"stopped while paused", true, true, false, kHrStopRequested, kWaitCodeStop, kWaitCodeStop, kWaitCodeStop},
  };
  for (const Case& c : cases) {
    CreateServiceEvents();
    if (c.stop) s.stop_event.Set();
    if (c.pause) s.pause_event.Set();
    if (c.cont) s.continue_event.Set();
    // All four checks look at the same events, so none of them may use up an event it has seen. A
    // wait that runs out is a success with kWaitCodeNone.
    EXPECT_EQ(CheckPauseOrStop(), c.want_check) << c.label;
    uint32_t code = 99;
    EXPECT_EQ(WaitForServiceControl(100, &code), S_OK);
    EXPECT_EQ(code, c.want_any) << c.label;
    EXPECT_EQ(WaitForStopOrContinue(100, &code), S_OK);
    EXPECT_EQ(code, c.want_stop_or_continue) << c.label;
    EXPECT_EQ(WaitForStop(100, &code), S_OK);
    EXPECT_EQ(code, c.want_stop) << c.label;
  }

  // The last case left stop and pause set, and that stop would end the check below at once.
  CreateServiceEvents();
  s.pause_event.Set();
  auto held = std::async(std::launch::async, [] { return CheckPauseOrStop(); });
  // 50 ms of real time is 50 s on the shell's clock, so a pause check with a shorter time-out
  // would show here.
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  SignalServiceStop();
  EXPECT_EQ(held.get(), kHrStopRequested) << "a stop ends the pause";

  CloseServiceEvents();
  uint32_t code = 0;
  EXPECT_EQ(CheckPauseOrStop(), E_FAIL);
  EXPECT_EQ(WaitForStop(0, &code), E_FAIL);
  // The failed wait still writes the stop code, so a caller that looks only at the code sees a
  // stop.
  EXPECT_EQ(code, kWaitCodeStop);
  EXPECT_EQ(SetMainDoneEvent(), E_FAIL);
  EXPECT_EQ(GetStopEvent(), nullptr);
  SignalServiceStop();  // harmless without events
}

TEST_F(ShellTest, ServiceNameBufferIsCutAndTerminated) {
  {
    std::lock_guard<std::mutex> g(Process().mu);
    Process().service_name = std::string(300, 'x');
  }
  char buffer[258];
  // Index 256 must be overwritten by the terminator after 256 characters; index 257 lies beyond
  // the 257 bytes that may be written.
  buffer[256] = buffer[257] = '#';
  EXPECT_EQ(GetServiceName(buffer), 0);
  EXPECT_EQ(std::string(buffer), std::string(256, 'x'));
  EXPECT_EQ(buffer[257], '#');
}

TEST_F(ShellTest, InstallDirectoryFromImagePath) {
  struct Case {
    const char* label;
    uint32_t type;  // 0: no value
    const char* image;
    HRESULT want_hr;
    const char* want_dir;
  } cases[] = {
      {"quoted", qvnx::registry::REG_EXPAND_SZ, "\"/var/lib/q/program/qvnxgateway\"", S_OK, "/var/lib/q/program/"},
      {"with arguments", qvnx::registry::REG_EXPAND_SZ, "\"/a b/prog\" -x", S_OK, "/a b/"},
      {"windows form", qvnx::registry::REG_EXPAND_SZ, "C:\\QuorvaneEX\\q.exe", S_OK, "C:\\QuorvaneEX\\"},
      {"no separator", qvnx::registry::REG_EXPAND_SZ, "prog", S_OK, "prog"},
      {"plain string", qvnx::registry::REG_SZ, "/x/prog", E_FAIL, ""},
      {"empty", qvnx::registry::REG_EXPAND_SZ, "", E_FAIL, ""},
      {"missing value", 0, "", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
  };
  for (const Case& c : cases) {
    // A clean start: the key may not be there.
    (void)qvnx::registry::DeleteTree(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Svc");
    RegKey key;
    ASSERT_EQ(key.Create(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Svc"), ERROR_SUCCESS);
    // A key without the value must give the same error as the missing key checked at the end.
    if (c.type != 0) {
      ASSERT_EQ(key.SetString("ImagePath", c.image, c.type), ERROR_SUCCESS);
    }
    // The old text shows that a failed call empties the result. A directory that is found keeps
    // its last separator, and "prog", which has none, comes back whole.
    std::string dir = "stale";
    EXPECT_EQ(GetInstallDirectory("Svc", dir), c.want_hr) << c.label;
    EXPECT_EQ(dir, c.want_dir) << c.label;
  }
  std::string dir;
  EXPECT_EQ(GetInstallDirectory("NoSuchService", dir), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellTest, FormatToBufferAlwaysTerminates) {
  char buf[8];
  EXPECT_EQ(FormatToBuffer(buf, sizeof buf, "%s-%d", "ab", 42), 5);
  EXPECT_STREQ(buf, "ab-42");
  // Eight bytes hold seven characters and the terminator; -1 tells the caller that the text was
  // cut.
  EXPECT_EQ(FormatToBuffer(buf, sizeof buf, "%s", "0123456789"), -1);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(FormatToBuffer(buf, 0, "x"), -1);
}

// Ends in one of three ways, chosen by the int behind arg: 0 returns, 1 raises a fault and 2
// throws. The caller must keep that int alive until the thread has read it.
uint32_t CountedRoutine(void* arg) {
  int what = *static_cast<int*>(arg);
  if (what == 1) ::raise(SIGSEGV);
  if (what == 2) throw 7;
  return 0;
}

TEST_F(ShellTest, CountedThreadsAreCountedEvenWhenTheyFault) {
  std::atomic<int32_t> started{0}, ended{0};
  int kinds[] = {0, 1, 2};
  std::vector<std::unique_ptr<CountedThreadHandle>> handles;
  // Taken by reference because its address goes to the thread; a copy local to the loop would be
  // gone before the thread reads it.
  for (int& k : kinds) {
    uint32_t id = 0;
    auto h = CreateCountedThread(&started, &ended, CountedRoutine, &k, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Id(), id);
    handles.push_back(std::move(h));
  }
  handles.pop_back();  // closing a handle leaves its thread running
  for (auto& h : handles) EXPECT_TRUE(h->Wait(qvnx::sync::kInfinite));
  // The thread that throws lost its handle above, so its end shows only in the counter. It also
  // writes to locals of this test, which must outlive it.
  for (int i = 0; i < 2000 && ended.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(started.load(), 3);
  EXPECT_EQ(ended.load(), 3);
  EXPECT_EQ(CreateCountedThread(&started, &ended, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(ShellTest, PumpMessagesDispatchesTheThreadsOwnMessages) {
  std::vector<uint32_t> seen;
  MessageLoop loop("test", [&](MessageLoop&, uint32_t m) {
    seen.push_back(m);
    return intptr_t{0};
  });
  std::thread poster([&] {
    loop.Post(WM_QUERYOPEN);
    loop.Post(WM_QUIT);
    loop.Post(WM_CLOSE);
  });
  // All three messages are queued before the pump starts, with the quit message in the middle.
  poster.join();
  PumpMessages(5000);
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_QUERYOPEN})) << "a pump leaves the quit message for the loop";
  // The quit message is still at the head of the queue, so the loop returns at once and WM_CLOSE
  // behind it is never dispatched.
  loop.Run();
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_QUERYOPEN})) << "the loop ends at the quit message";

  std::thread other([&] { PumpMessages(5000); });  // a thread without a loop only waits
  other.join();
}

}  // namespace
