// The connector program and qvnx-sc run as real processes on a private root: the registration verbs,
// console mode with Ctrl-C, and the service life driven by qvnx-sc.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kSc = QVNX_PROGRAM_QVNX_SC;

// Answers by trying to open the key, so every error from Open, not just a missing key, reads as
// false.
bool KeyExists(Hive hive, const std::string& path) {
  RegKey key;
  return key.Open(hive, path) == ERROR_SUCCESS;
}

// The Application event log lines written so far.
std::string EventLog(const qvnx::testing::TempRoot& root) {
  return qvnx::testing::ReadText(root.path() / "eventlog" / "Application.log");
}

// Switches on the service traces (the debug mask is read from QuorvaneEX at program start).
void EnableServiceTraces() {
  RegKey params;
  // Create rather than Open, because the console test registers no service first and the key may
  // not be there yet. ASSERT_EQ returns from this helper alone, so after a failure the calling
  // test still runs on.
  ASSERT_EQ(params.Create(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters"),
            ERROR_SUCCESS);
  ASSERT_EQ(params.SetDword("Debug", 0x200), ERROR_SUCCESS);
}

// The steps share one root and run in order, so each exit code depends on what earlier steps left.
// RegEXService gives 0, and the same verb with a dash gives 1 while that service is registered;
// UnregEXService gives 0 and then 1, when nothing is left to remove. "/regsvservice" shows that a
// slash and lower case are accepted too.
TEST(ServiceProgram, RegistrationVerbsAndTheirExitCodes) {
  qvnx::testing::TempRoot root;
  const std::string ex_key = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX";
  const std::string sv_key = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV";
  const std::string ex_source = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\QuorvaneEX";
  const std::string status_class = "CLSID\\{3640A8C3-0512-11D5-99F8-0000D1109681}";
  struct Step {
    std::vector<std::string> args;
    int want_exit;
  } steps[] = {
      {{"RegEXService"}, 0}, {{"-RegEXService"}, 1}, {{"/regsvservice"}, 0}, {{"UnregEXService"}, 0},
      {{"UnregEXService"}, 1}, {{"UnregSVService"}, 0}, {{"UnregServer"}, 1}, {{"RegServer"}, 0},
      {{"UnregServer"}, 0},
  };
  for (const Step& s : steps) {
    ProgramResult r = RunProgram(kGateway, s.args);
    EXPECT_EQ(r.exit_code, s.want_exit) << s.args[0] << ": " << r.output;
    // The comparison is exact, so the "-RegEXService" step does not repeat these checks.
    if (s.args[0] == "RegEXService") {
      EXPECT_TRUE(KeyExists(Hive::kLocalMachine, ex_key));
      EXPECT_TRUE(KeyExists(Hive::kLocalMachine, ex_source));
      ProgramResult qc = RunProgram(kSc, {"qc", "QuorvaneEX"});
      EXPECT_NE(qc.output.find("DEPENDENCIES : msexchangesa/msexchangeis/msexchangemta"), std::string::npos)
          << qc.output;
      // The path is expected in quotes and under the root's own program directory, whatever path
      // kGateway was run from.
      EXPECT_NE(qc.output.find("BINARY_PATH_NAME : \"" + (root.path() / "program" / "qvnxgateway").string() + "\""),
                std::string::npos)
          << qc.output;
    }
    if (s.args[0] == "/regsvservice") {
      EXPECT_TRUE(KeyExists(Hive::kLocalMachine, sv_key));
      EXPECT_TRUE(KeyExists(Hive::kLocalMachine, sv_key + "\\Configuration\\Logging")) << "standalone defaults";
      EXPECT_TRUE(KeyExists(Hive::kClassesRoot, status_class));
    }
    // By this step both services have been unregistered, so the keys of the two are checked
    // together, along with the class key seen after "/regsvservice".
    if (s.args[0] == "UnregSVService") {
      EXPECT_FALSE(KeyExists(Hive::kLocalMachine, ex_key));
      EXPECT_FALSE(KeyExists(Hive::kLocalMachine, ex_source));
      EXPECT_FALSE(KeyExists(Hive::kLocalMachine, sv_key));
      EXPECT_FALSE(KeyExists(Hive::kClassesRoot, status_class));
    }
  }
}

// Ctrl-C, Ctrl-Break, a closed console (SIGHUP) and SIGTERM (how supervisors stop a process) all run the
// whole stop sequence.
TEST(ServiceProgram, ConsoleModeStopsInOrderOnCtrlCAndOnTermination) {
  qvnx::testing::TempRoot root;
  EnableServiceTraces();
  StartDelay delay("0");
  for (int signo : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
    // Each signal needs a fresh log. With the previous run's lines still there, the wait below
    // would find the old "marker" at once and signal too early, and find() would return the old
    // positions.
    std::filesystem::remove(root.path() / "eventlog" / "Application.log");
    BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneSV", "marker"});
    ASSERT_TRUE(gateway.started());
    // "ServiceMain Args" is traced once the console handler is in place and the service starts.
    ASSERT_TRUE(WaitUntil(20000, [&] { return EventLog(root).find("marker") != std::string::npos; }))
        << EventLog(root);
    gateway.Signal(signo);
    ProgramResult r;
    ASSERT_TRUE(gateway.Wait(60000, r)) << "signal " << signo;
    std::string log = EventLog(root);
    EXPECT_EQ(r.exit_code, 0) << "signal " << signo << ": " << r.output;
    size_t in = log.find("In WinMain"), args = log.find("ServiceMain Args"), end = log.find("WinMain Ending");
    // npos is the largest size_t, so a missing end line would let the last comparison pass; hence
    // this check comes first. A missing first or second line already fails one of the comparisons.
    ASSERT_NE(end, std::string::npos) << "signal " << signo << ": " << log;
    EXPECT_LT(in, args);
    EXPECT_LT(args, end);
  }
}

// qvnx-sc output's state line, e.g. "STATE : 4 RUNNING".
std::string StateLine(const std::string& output) {
  // Without a state line the result is empty and equals no expected state. If no newline follows,
  // substr cuts the oversized count at the end of the text.
  size_t at = output.find("STATE : ");
  return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

std::string QueryState() { return StateLine(RunProgram(kSc, {"query", "QuorvaneSV"}).output); }

// Kills the service process if a test ends before it stopped.
struct ServiceReaper {
  // Declared after the root in the test, so it is destroyed first and can still query the service
  // there. The pid must be above 0, since kill() with 0 would signal the test's own process group.
  ~ServiceReaper() {
    qvnx::service::ServiceStatus s;
    int32_t pid = 0;
    if (qvnx::service::QueryServiceStatus("QuorvaneSV", s, &pid) == ERROR_SUCCESS && pid > 0) ::kill(pid, SIGKILL);
  }
};

TEST(ServiceProgram, ServiceLifeThroughQvnxSc) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
  // Without this delay the service could already be running when "start" reports its state, and
  // START_PENDING would be missed.
  StartDelay delay("1500");  // inherited by the service: it stays start pending for 1.5 s
  ServiceReaper reaper;
  std::string out_file = (root.path() / "run" / "QuorvaneSV.out").string();
  auto service_output = [&] {
    return qvnx::testing::ReadText(out_file);
  };

  ProgramResult start = RunProgram(kSc, {"start", "QuorvaneSV"});
  ASSERT_EQ(start.exit_code, 0) << start.output;
  EXPECT_EQ(StateLine(start.output), "STATE : 2 START_PENDING");
  ASSERT_TRUE(WaitUntil(30000, [] { return QueryState() == "STATE : 4 RUNNING"; })) << service_output();

  // Each verb starts from the state the one before it left: interrogate changes nothing and still
  // shows PAUSED. "stop" reports STOP_PENDING without waiting for the end, so STOPPED is polled
  // for afterwards.
  struct Step {
    const char* verb;
    const char* want;
  } steps[] = {{"pause", "STATE : 7 PAUSED"},
               {"interrogate", "STATE : 7 PAUSED"},
               {"continue", "STATE : 4 RUNNING"},
               {"stop", "STATE : 3 STOP_PENDING"}};
  for (const Step& s : steps) {
    ProgramResult r = RunProgram(kSc, {s.verb, "QuorvaneSV"});
    EXPECT_EQ(r.exit_code, 0) << s.verb << ": " << r.output;
    EXPECT_EQ(StateLine(r.output), s.want) << s.verb;
  }
  ASSERT_TRUE(WaitUntil(60000, [] { return QueryState() == "STATE : 1 STOPPED"; })) << service_output();
  // STOPPED alone does not tell how the service ended; the exit code of 0 does.
  ProgramResult q = RunProgram(kSc, {"query", "QuorvaneSV"});
  EXPECT_NE(q.output.find("WIN32_EXIT_CODE : 0 (0x0)"), std::string::npos) << q.output;
  EXPECT_EQ(RunProgram(kSc, {"stop", "QuorvaneSV"}).exit_code, 1) << "not running any more";
}

}  // namespace
