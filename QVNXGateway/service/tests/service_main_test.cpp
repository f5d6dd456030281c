/*
 * Runs the whole service entry in-process and checks the status reports, the hook calls and the
 * final exit code it leaves behind. Where a test has to send controls, ServiceMain runs on a
 * thread of its own and the test body plays the control manager or the console; runs that end by
 * themselves are called directly. The recorded default gw_main blocks until the stop event, so
 * such a run lasts until a stop is signalled. The entry thread is joined before the final
 * sequences are compared, since reports and calls arrive from several threads.
 */
#include <signal.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "QVNXGateway/service/tests/shell_fixture.h"

namespace {

using namespace qvnx::service;

TEST_F(ShellTest, ServiceRunsPausesContinuesAndStopsInOrder) {
  SetGatewayHooks(Recording());
  std::thread entry([] { ServiceMain({"QuorvaneSV"}); });
  // The pause below counts only from "running": ServicePause returns without effect in any other
  // state.
  ASSERT_TRUE(WaitForReport(SERVICE_RUNNING));
  char name[257];
  EXPECT_EQ(GetServiceName(name), 0);
  EXPECT_STREQ(name, "QuorvaneSV");
  EXPECT_EQ(CheckPauseOrStop(), S_OK);

  // One pause makes two reports: ServicePause sends check point 1 with the wait hint, then the
  // handler repeats the current state with both at 0.
  ServiceControlHandler(SERVICE_CONTROL_PAUSE);
  // CheckPauseOrStop blocks while the service is paused, so it needs a thread of its own here.
  auto held = std::async(std::launch::async, [] { return CheckPauseOrStop(); });
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "paused: the loop holds";
  ServiceControlHandler(SERVICE_CONTROL_INTERROGATE);
  ServiceControlHandler(SERVICE_CONTROL_PAUSE);  // pause while paused: re-reported, nothing changes
  ServiceControlHandler(SERVICE_CONTROL_CONTINUE);
  EXPECT_EQ(held.get(), S_OK);
  ServiceControlHandler(SERVICE_CONTROL_CONTINUE);  // continue while running: re-reported
  ServiceControlHandler(SERVICE_CONTROL_STOP);
  entry.join();

  // States() folds equal neighbours, so the thirteen or more reports shrink to these six.
  EXPECT_EQ(States(), (std::vector<uint32_t>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_PAUSED,
                                             SERVICE_RUNNING, SERVICE_STOP_PENDING, SERVICE_STOPPED}));
  std::vector<ServiceStatus> r = Reports();
  // Twelve reports are listed below and "stopped" follows them. The number is a lower bound
  // because WaitForMainDone adds another "stop pending" for each wait that runs out.
  ASSERT_GE(r.size(), 13u);
  struct Want {
    uint32_t state, check_point, wait_hint, accepted;
  } want[] = {
      {SERVICE_START_PENDING, 1, 30000, 0}, {SERVICE_START_PENDING, 2, 30000, 0}, {SERVICE_RUNNING, 0, 0, 3},
      {SERVICE_PAUSED, 1, 30000, 3},        {SERVICE_PAUSED, 0, 0, 3},            {SERVICE_PAUSED, 0, 0, 3},
      {SERVICE_PAUSED, 0, 0, 3},            {SERVICE_RUNNING, 1, 30000, 3},       {SERVICE_RUNNING, 0, 0, 3},
      {SERVICE_RUNNING, 0, 0, 3},           {SERVICE_STOP_PENDING, 1, 30000, 3},  {SERVICE_STOP_PENDING, 2, 30000, 3},
  };
  // The two "stop pending" entries come from different places, ServiceStop (1) and the first pass
  // of WaitForMainDone (2), and share one counter.
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(r[i].current_state, want[i].state) << "report " << i;
    EXPECT_EQ(r[i].check_point, want[i].check_point) << "report " << i;
    EXPECT_EQ(r[i].wait_hint, want[i].wait_hint) << "report " << i;
    EXPECT_EQ(r[i].controls_accepted, want[i].accepted) << "report " << i;
  }
  EXPECT_EQ(r.back().current_state, SERVICE_STOPPED);
  EXPECT_EQ(r.back().win32_exit_code, 0u);
  EXPECT_EQ(r.back().check_point, 0u);
  // "shutdown" comes from the window's WM_DESTROY on the service thread, and "revoke" from
  // ServiceMain after it has joined that thread. Recording notes no call for the registration of
  // the class objects, so it is missing here.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"startup", "gw_main", "gw_main done", "wait_new_mail", "shutdown",
                                               "revoke"}));
  EXPECT_EQ(CheckPauseOrStop(), E_FAIL) << "the events are closed";
}

TEST_F(ShellTest, StopPendingIsRepeatedUntilMainDone) {
  // GWMain keeps working after the stop until the window has reported stop pending four times: one
  // report at the control, then one per 15 s of waiting for main done.
  auto stop_pending = [this] {
    int n = 0;
    for (const ServiceStatus& s : Reports()) n += s.current_state == SERVICE_STOP_PENDING;
    return n;
  };
  GatewayHooks slow;
  slow.gw_main = [&] {
    uint32_t code = 0;
    (void)WaitForStop(qvnx::sync::kInfinite, &code);
    // The sleeps are real time while the shell's 15 s wait takes 15 ms on the fast clock. The
    // bound of 2000 times 5 ms makes a missing repeat fail at the count below instead of hanging
    // the run.
    for (int i = 0; i < 2000 && stop_pending() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  SetGatewayHooks(Recording(slow));
  std::thread entry([] { ServiceMain({"QuorvaneSV"}); });
  ASSERT_TRUE(WaitForReport(SERVICE_RUNNING));
  ServiceControlHandler(SERVICE_CONTROL_STOP);
  // The hook refers to locals of this test, so the run must be over before they go out of scope.
  entry.join();
  EXPECT_GE(stop_pending(), 4);
  // Starting from 0 requires the first stop report to carry check point 1, then 2, 3 and so on
  // without a gap.
  uint32_t last_check_point = 0;
  for (const ServiceStatus& s : Reports()) {
    if (s.current_state != SERVICE_STOP_PENDING) continue;
    EXPECT_EQ(s.check_point, last_check_point + 1) << "stop checkpoints count up";
    EXPECT_EQ(s.wait_hint, 30000u);
    last_check_point = s.check_point;
  }
  EXPECT_EQ(Reports().back().current_state, SERVICE_STOPPED);
}

TEST_F(ShellTest, FailuresEndWithTheirExitCodes) {
  struct Case {
    const char* label;
    std::function<void(GatewayHooks&)> arrange;
    uint32_t want_exit;
    // "shutdown" is expected only once the start-up has succeeded. "revoke" is expected in every
    // case, because ServiceMain calls it whenever the service thread could be started, even if
    // nothing was registered. A gw_main that throws or faults never gets to note "gw_main done".
    std::vector<std::string> want_calls;
    // Only the window's WM_DESTROY reports "stop pending" here, so the cases that fail before
    // window.Run() have none.
    bool want_stop_pending;
  } cases[] = {
      {"start-up fails", [](GatewayHooks& h) { h.service_startup = [] { return E_FAIL; }; }, 1069,
       {"startup", "revoke"}, false},
      {"GWMain throws", [](GatewayHooks& h) { h.gw_main = [] { throw std::runtime_error("x"); }; }, 1359,
       {"startup", "gw_main", "wait_new_mail", "shutdown", "revoke"}, true},
      {"GWMain faults", [](GatewayHooks& h) { h.gw_main = [] { ::raise(SIGSEGV); }; }, 1359,
       {"startup", "gw_main", "wait_new_mail", "shutdown", "revoke"}, true},
      {"stop watcher cannot start",
       [](GatewayHooks&) { FailShellThreadStartForTest(ShellThread::kStopWatcher); }, 1069,
       {"startup", "shutdown", "revoke"}, false},
      {"main worker cannot start", [](GatewayHooks&) { FailShellThreadStartForTest(ShellThread::kMainWorker); },
       1069, {"startup", "shutdown", "revoke"}, true},
      // Before the main worker: a service nobody can call never says it started.
      {"class objects cannot be registered",
       [](GatewayHooks& h) { h.register_class_objects = [] { return E_FAIL; }; }, 1359,
       {"startup", "shutdown", "revoke"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The fixture does this once per test, but each case needs empty records, fresh exit codes and
    // default hooks. It has to come before arrange, as the reset would also clear a thread failure
    // set up there.
    TearDown();
    SetUp();
    GatewayHooks base;
    c.arrange(base);
    SetGatewayHooks(Recording(base));
    ServiceMain({"QuorvaneSV"});  // ends by itself: every failure sets the stop event
    std::vector<ServiceStatus> r = Reports();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().current_state, SERVICE_STOPPED);
    EXPECT_EQ(r.back().win32_exit_code, c.want_exit);
    EXPECT_EQ(r.back().service_specific_exit_code, 0u);
    EXPECT_EQ(Calls(), c.want_calls);
    std::vector<uint32_t> states = States();
    bool stop_pending = std::find(states.begin(), states.end(), SERVICE_STOP_PENDING) != states.end();
    EXPECT_EQ(stop_pending, c.want_stop_pending);
  }
}

// The class objects are registered once the start-up has run (it sets the mode's event source, which
// their events carry: the access-group error once went out under the Exchange mode's source in
// standalone mode) and before the main worker, which says the service started.
TEST_F(ShellTest, ClassObjectsAreRegisteredAfterTheStartUpAndBeforeTheMainWorker) {
  // The start-up sets 1, the registration swaps it for 2 and keeps what it found, and gw_main
  // keeps what it finds. The right order gives 1 and 2; a registration that ran first would have
  // found 0, and -1 means the hook never ran.
  std::atomic<int> step{0};
  std::atomic<int> registered_after{-1};
  std::atomic<int> main_after{-1};
  GatewayHooks base;
  base.service_startup = [&] {
    step.store(1);
    return S_OK;
  };
  base.register_class_objects = [&] {
    registered_after.store(step.exchange(2));
    return S_OK;
  };
  base.gw_main = [&] {
    main_after.store(step.load());
    // ServiceMain runs on the test's own thread, so nothing else would end this run.
    SignalServiceStop();
  };
  SetGatewayHooks(Recording(base));
  ServiceMain({"QuorvaneSV"});
  EXPECT_EQ(registered_after.load(), 1) << "registered after the start-up";
  EXPECT_EQ(main_after.load(), 2) << "the main worker ran after the registration";
  EXPECT_EQ(Reports().back().win32_exit_code, 0u);
}

// BringServiceUp gives up with the exit code still 0, and ServiceMain then sets the start-up
// failure code. The hooks are called from the service thread or after a successful start, so none
// of them runs.
TEST_F(ShellTest, ServiceThreadThatCannotStartStopsWithAFailureCode) {
  FailShellThreadStartForTest(ShellThread::kServiceThread);
  SetGatewayHooks(Recording());
  ServiceMain({"QuorvaneSV"});
  EXPECT_EQ(Reports().back().current_state, SERVICE_STOPPED);
  EXPECT_EQ(Reports().back().win32_exit_code, 1069u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ShellTest, DcomActivationStartsNothing) {
  SetGatewayHooks(Recording());
  // The argument is compared without regard to case. The status handle is registered before that
  // check, which is why the one "stopped" report still goes out.
  ServiceMain({"C:\\Path\\QuorvaneSV.exe", "-dcom"});
  EXPECT_EQ(GetServiceName(), "QuorvaneSV");
  ASSERT_EQ(Reports().size(), 1u) << "no start pending";
  EXPECT_EQ(Reports()[0].current_state, SERVICE_STOPPED);
  EXPECT_EQ(Reports()[0].win32_exit_code, 0u);
  EXPECT_TRUE(Calls().empty());
}

// Every console event stops the program in order: Ctrl+C and Ctrl+Break from the keyboard, a closed
// console (SIGHUP) and a shutdown (SIGTERM, as supervisors stop a process).
TEST_F(ShellTest, ConsoleModeRunsTheSameSequenceWithoutReports) {
  for (uint32_t event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SetUp();
    // Must follow SetUp, which resets the process state, and precede ServiceMain, which registers
    // a status handle only in service mode.
    Process().service_mode.store(0);
    SetGatewayHooks(Recording());
    std::thread entry([] { ServiceMain({"QuorvaneSV", "extra"}); });
    // Without reports there is no "running" to wait for; the second call, gw_main, shows that the
    // main worker is at work.
    for (int i = 0; i < 2000 && Calls().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(IsServiceMode(), 0);
    EXPECT_EQ(CheckPauseOrStop(), S_OK) << "still running";
    bool handled = ConsoleControlHandler(event);
    EXPECT_TRUE(handled) << "console event " << event;
    if (!handled) SignalServiceStop();  // ends the run all the same
    entry.join();
    // ReportServiceStatus still has to answer true in this mode, since BringServiceUp gives up on
    // false and no hook would be called.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"startup", "gw_main", "gw_main done", "wait_new_mail", "shutdown",
                                                 "revoke"}))
        << "console event " << event;
  }
  EXPECT_FALSE(ConsoleControlHandler(3)) << "an event of no known meaning is left to the default";
}

// The text up to the last separator goes first, then everything from the first dot on, so "a.b.c"
// gives "a".
TEST_F(ShellTest, ServiceNameFromPathAndArguments) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {{"QuorvaneSV", "QuorvaneSV"},
               {"C:\\Program Files\\QuorvaneEX.exe", "QuorvaneEX"},
               {"host:QuorvaneSV", "QuorvaneSV"},
               {"/opt/q/QuorvaneSV.service", "QuorvaneSV"},
               {"a.b.c", "a"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ServiceNameFromPath(c.path), c.want) << c.path;
  EXPECT_EQ(ServiceNameFromPath(std::string(300, 'n')).size(), 255u);
}

}  // namespace
