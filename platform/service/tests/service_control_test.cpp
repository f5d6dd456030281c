/*
 * Exercises the service database, running service processes and the sc command. Tests that touch
 * the database first set up a temporary root, which keeps their keys, status records and output
 * files apart. The process tests start a real test program, steer it with controls and signals,
 * and poll its status because it reports in its own time; each started program has ended before
 * its test does. The command test looks at exit codes and printed text.
 */
#include "platform/service/service_control.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/sc_command.h"
#include "tests/support/temp_root.h"

namespace qvnx::service {
namespace {

using registry::Hive;
using registry::RegKey;

// extra_args is appended directly to the quoted program path, so it must begin with a blank, as "
// exit=42" does, to be split off as an argument.
ServiceConfig TestServiceConfig(const std::string& extra_args = "") {
  ServiceConfig c;
  c.binary_path = QuoteProgramPath(QVNX_TEST_SERVICE_PROGRAM) + extra_args;
  c.display_name = "Test Service";
  c.start_type = SERVICE_DEMAND_START;
  return c;
}

// Polls the status until `state` (real time: the service is another process).
bool WaitForState(const std::string& name, uint32_t state, ServiceStatus* out = nullptr) {
  // A thousand rounds of 10 ms allow about ten seconds. A failed query counts as not there yet,
  // and a state that comes and goes between two polls is missed, so wait only for states in which
  // the service stays.
  for (int i = 0; i < 1000; ++i) {
    ServiceStatus s;
    if (QueryServiceStatus(name, s) == ERROR_SUCCESS && s.current_state == state) {
      if (out != nullptr) *out = s;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ServiceDatabase, CreateQueryDelete) {
  testing::TempRoot root;
  ServiceConfig c;
  // The blank in the directory name is what makes the quotes necessary; ImagePath is checked below
  // to hold them.
  c.binary_path = QuoteProgramPath("/opt/q prog/qvnxgateway");
  c.dependencies = {"msexchangesa", "msexchangeis"};
  c.description = "Text Messaging Server";
  ASSERT_EQ(CreateService("QuorvaneSV", c), ERROR_SUCCESS);
  EXPECT_EQ(CreateService("QuorvaneSV", c), ERROR_SERVICE_EXISTS);

  RegKey key;
  ASSERT_EQ(key.Open(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV"), ERROR_SUCCESS);
  registry::RegValue image;
  ASSERT_EQ(key.QueryValue("ImagePath", image), ERROR_SUCCESS);
  EXPECT_EQ(image.type, registry::REG_EXPAND_SZ);
  EXPECT_EQ(image.data, "\"/opt/q prog/qvnxgateway\"");
  uint32_t start = 0, type = 0;
  EXPECT_EQ(key.QueryDword("Start", start), ERROR_SUCCESS);
  EXPECT_EQ(key.QueryDword("Type", type), ERROR_SUCCESS);
  // c sets no start type, so this is the default of ServiceConfig.
  EXPECT_EQ(start, SERVICE_AUTO_START);
  EXPECT_EQ(type, SERVICE_WIN32_OWN_PROCESS);

  ServiceConfig back;
  ASSERT_EQ(QueryServiceConfig("QuorvaneSV", back), ERROR_SUCCESS);
  // The display name was left empty and falls back to the service name; the account, not set
  // either, reads back as LocalSystem.
  EXPECT_EQ(back.display_name, "QuorvaneSV");
  EXPECT_EQ(back.service_start_name, "LocalSystem");
  EXPECT_EQ(back.dependencies, c.dependencies);
  EXPECT_EQ(back.description, c.description);
  ASSERT_EQ(ChangeServiceDescription("QuorvaneSV", "other"), ERROR_SUCCESS);

  ServiceStatus s;
  ASSERT_EQ(QueryServiceStatus("QuorvaneSV", s), ERROR_SUCCESS);
  // A service that was never started reads as stopped, not as an error.
  EXPECT_EQ(s.current_state, SERVICE_STOPPED);

  RegKey params;
  // Gives the service key a subkey, so that the deletion below has to remove a whole tree and not
  // just an empty key.
  ASSERT_EQ(params.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV") + "\\Parameters"), ERROR_SUCCESS);
  ASSERT_EQ(DeleteService("QuorvaneSV"), ERROR_SUCCESS);
  EXPECT_EQ(key.Open(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeleteService("QuorvaneSV"), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(ServiceDatabase, RefusalsBeforeAnyProcessRuns) {
  testing::TempRoot root;
  RegKey bare;  // a key without ImagePath (settings written before the service) is no service
  ASSERT_EQ(bare.Create(Hive::kLocalMachine, ServiceKeyPath("Bare")), ERROR_SUCCESS);
  ServiceConfig disabled = TestServiceConfig();
  disabled.start_type = SERVICE_DISABLED;
  ASSERT_EQ(CreateService("Off", disabled), ERROR_SUCCESS);
  ASSERT_EQ(CreateService("Idle", TestServiceConfig()), ERROR_SUCCESS);
  ServiceConfig bad_path;
  bad_path.binary_path = "\"/unclosed";

  ServiceStatus s;
  ServiceConfig c;
  // The calls run while this table is being filled, in the order of its entries, so the loop
  // afterwards only compares codes. The service "Idle" is stopped in both of its cases, yet
  // control 9 gives ERROR_INVALID_SERVICE_CONTROL: the control number is judged before the state.
  struct Case {
    const char* label;
    uint32_t got;
    uint32_t want;
  } cases[] = {
      {"invalid name", CreateService("../evil", TestServiceConfig()), ERROR_INVALID_NAME},
      {"unclosed quote", CreateService("BadPath", bad_path), ERROR_INVALID_PARAMETER},
      {"bare key config", QueryServiceConfig("Bare", c), ERROR_SERVICE_DOES_NOT_EXIST},
      {"bare key start", StartService("Bare"), ERROR_SERVICE_DOES_NOT_EXIST},
      {"missing status", QueryServiceStatus("Nope", s), ERROR_SERVICE_DOES_NOT_EXIST},
      {"disabled start", StartService("Off"), ERROR_SERVICE_DISABLED},
      {"stop when stopped", ControlService("Idle", SERVICE_CONTROL_STOP, s), ERROR_SERVICE_NOT_ACTIVE},
      {"unknown control", ControlService("Idle", 9, s), ERROR_INVALID_SERVICE_CONTROL},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.label;
  // A key that CreateService refused leaves nothing behind.
  EXPECT_EQ(bare.Open(Hive::kLocalMachine, ServiceKeyPath("BadPath")), ERROR_FILE_NOT_FOUND);
}

// A quoted program may contain blanks and ends at the closing quote, while an unquoted one ends at
// the first blank. Several blanks separate like one, so "-x  y" gives two arguments without an
// empty one between them. Blank text, an open quote and an empty pair of quotes are refused.
TEST(ServiceDatabase, ImagePathSplitting) {
  struct Case {
    const char* image;
    bool ok;
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {"\"/a b/prog\"", true, "/a b/prog", {}},
      {"\"/a b/prog\" -x  y", true, "/a b/prog", {"-x", "y"}},
      {"/bin/prog arg", true, "/bin/prog", {"arg"}},
      {"  ", false, "", {}},
      {"\"/open", false, "", {}},
      {"\"\"", false, "", {}},
  };
  for (const Case& c : cases) {
    std::string program;
    std::vector<std::string> args;
    EXPECT_EQ(SplitImagePath(c.image, program, args), c.ok) << c.image;
    // For a refused image only the return value counts; what the outputs then hold is left open.
    if (c.ok) {
      EXPECT_EQ(program, c.program) << c.image;
      EXPECT_EQ(args, c.args) << c.image;
    }
  }
}

TEST(ServiceDatabase, SystemdUnitOnlyWhenConfigured) {
  testing::TempRoot root;
  std::filesystem::path units = root.path() / "units";
  std::filesystem::create_directories(units);
  ASSERT_EQ(CreateService("NoUnit", TestServiceConfig()), ERROR_SUCCESS);
  // UnitDirectory is not set yet, so creating a service must write no unit file.
  EXPECT_TRUE(std::filesystem::is_empty(units));

  RegKey settings;
  ASSERT_EQ(settings.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Service"), ERROR_SUCCESS);
  ASSERT_EQ(settings.SetString("UnitDirectory", units.string()), ERROR_SUCCESS);
  ServiceConfig c;
  // systemd takes "%" as the start of a specifier, so the unit must carry it doubled: "100%" is
  // expected below as "100%%".
  c.binary_path = QuoteProgramPath("/opt/q 100%/qvnxgateway");
  c.dependencies = {"msexchangesa"};
  // Copied as it stands, the line break would turn the rest of the name into an ExecStartPre
  // setting of its own. The unit is expected to have a blank there, which keeps it all within
  // Description.
  c.display_name = "Line one\nExecStartPre=/bin/false";
  ASSERT_EQ(CreateService("QuorvaneEX", c), ERROR_SUCCESS);
  std::string unit;
  ASSERT_TRUE(base::ReadWholeFile(units / "QuorvaneEX.service", unit));
  // The service name follows the program as its first argument, where RunServiceDispatcher looks
  // for it.
  EXPECT_NE(unit.find("ExecStart=\"/opt/q 100%%/qvnxgateway\" QuorvaneEX\n"), std::string::npos) << unit;
  // This type makes systemd wait for the READY=1 that the service host sends when the service
  // reports running.
  EXPECT_NE(unit.find("Type=notify\n"), std::string::npos);
  // Without this the program started by systemd would not be told which root holds its database
  // and status record.
  EXPECT_NE(unit.find("Environment=\"QVNX_ROOT=" + root.path().string() + "\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("After=network.target msexchangesa.service\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Description=Line one ExecStartPre=/bin/false\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);

  ASSERT_EQ(DeleteService("QuorvaneEX"), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(units / "QuorvaneEX.service"));
}

TEST(ServiceProcess, StartPauseContinueStop) {
  testing::TempRoot root;
  // The test program is given exit=42 and must hand that number back as the exit code of its last
  // report.
  ASSERT_EQ(CreateService("Svc", TestServiceConfig(" exit=42")), ERROR_SUCCESS);
  ASSERT_EQ(StartService("Svc"), ERROR_SUCCESS);
  ServiceStatus s;
  int32_t pid = 0;
  ASSERT_TRUE(WaitForState("Svc", SERVICE_RUNNING, &s));
  EXPECT_EQ(s.controls_accepted, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE);
  EXPECT_EQ(StartService("Svc"), ERROR_SERVICE_ALREADY_RUNNING);
  ASSERT_EQ(QueryServiceStatus("Svc", s, &pid), ERROR_SUCCESS);
  EXPECT_GT(pid, 0);

  // The second pause and the interrogate leave the service paused, so these two steps show that a
  // control can succeed without any change of state.
  struct Step {
    uint32_t control;
    uint32_t want_state;
  } steps[] = {{SERVICE_CONTROL_PAUSE, SERVICE_PAUSED},
               {SERVICE_CONTROL_PAUSE, SERVICE_PAUSED},
               {SERVICE_CONTROL_INTERROGATE, SERVICE_PAUSED},
               {SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING}};
  for (const Step& step : steps) {
    ASSERT_EQ(ControlService("Svc", step.control, s), ERROR_SUCCESS) << "control " << step.control;
    EXPECT_EQ(s.current_state, step.want_state) << "control " << step.control;
  }
  ASSERT_EQ(ControlService("Svc", SERVICE_CONTROL_STOP, s), ERROR_SUCCESS);
  // How far the program has got when the call returns is a matter of timing, so a stop under way
  // and a finished one both pass.
  EXPECT_TRUE(s.current_state == SERVICE_STOP_PENDING || s.current_state == SERVICE_STOPPED) << s.current_state;
  ASSERT_TRUE(WaitForState("Svc", SERVICE_STOPPED, &s));
  EXPECT_EQ(s.win32_exit_code, 42u);
  std::string out;
  EXPECT_TRUE(base::ReadWholeFile(root.path() / "run" / "Svc.out", out)) << "the service's output file";
}

TEST(ServiceProcess, ControlsDuringStartAreRefusedButAStopSignalIsHeld) {
  testing::TempRoot root;
  // Two seconds of start-up give the checks below time to find the service still pending.
  ASSERT_EQ(CreateService("Slow", TestServiceConfig(" start-ms=2000")), ERROR_SUCCESS);
  ASSERT_EQ(StartService("Slow"), ERROR_SUCCESS);
  ServiceStatus s;
  int32_t pid = 0;
  ASSERT_EQ(QueryServiceStatus("Slow", s, &pid), ERROR_SUCCESS);
  EXPECT_EQ(s.current_state, SERVICE_START_PENDING) << "recorded before the program runs";
  EXPECT_EQ(ControlService("Slow", SERVICE_CONTROL_STOP, s), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  // The program reports start pending itself once its handler is in place (sequence 1).
  StatusRecord rec;
  // A signal sent before the handler is in place would get the default handling and end the
  // process, which would spoil the two kills below.
  for (int i = 0; i < 1000 && !(ReadStatusRecord("Slow", rec) && rec.sequence >= 1); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(rec.sequence, 1u);
  ASSERT_EQ(::kill(pid, SIGUSR2), 0);  // not accepted now: dropped, and it must not end the process
  ASSERT_EQ(::kill(pid, SIGTERM), 0);  // not accepted now: held
  // Nothing but the held stop ends the program once it runs.
  ASSERT_TRUE(WaitForState("Slow", SERVICE_STOPPED, &s));
  EXPECT_EQ(s.win32_exit_code, 0u);
  // The program's own trace: the continue never reached it, and the stop only after it reported running.
  auto line = [](const char* what, uint32_t value) { return std::string(what) + " " + std::to_string(value) + "\n"; };
  const std::string want = line("state", SERVICE_START_PENDING) + line("state", SERVICE_RUNNING) +
                           line("control", SERVICE_CONTROL_STOP) + line("state", SERVICE_STOP_PENDING) +
                           line("state", SERVICE_STOPPED);
  std::string trace;
  ASSERT_TRUE(base::ReadWholeFile(root.path() / "run" / "Slow.out", trace));
  // Compared as a whole, so an extra report, a repeated control or a different order fails too.
  EXPECT_EQ(trace, want);
}

TEST(ServiceProcess, AProcessThatDiesReadsAsStoppedWithAborted) {
  testing::TempRoot root;
  ASSERT_EQ(CreateService("Dies", TestServiceConfig()), ERROR_SUCCESS);
  ASSERT_EQ(StartService("Dies"), ERROR_SUCCESS);
  ASSERT_TRUE(WaitForState("Dies", SERVICE_RUNNING));
  int32_t pid = 0;
  ServiceStatus s;
  ASSERT_EQ(QueryServiceStatus("Dies", s, &pid), ERROR_SUCCESS);
  // SIGKILL cannot be caught, so the program makes no last report and its record goes on saying
  // running. The query has to notice that the process is gone and answer stopped with
  // ERROR_PROCESS_ABORTED.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(WaitForState("Dies", SERVICE_STOPPED, &s));
  EXPECT_EQ(s.win32_exit_code, ERROR_PROCESS_ABORTED);
  EXPECT_EQ(ControlService("Dies", SERVICE_CONTROL_STOP, s), ERROR_SERVICE_NOT_ACTIVE);
}

TEST(ServiceProcess, AProgramThatCannotRunFailsTheStart) {
  testing::TempRoot root;
  ServiceConfig c;
  c.binary_path = QuoteProgramPath((root.path() / "missing").string());
  ASSERT_EQ(CreateService("Ghost", c), ERROR_SUCCESS);
  // The path is well formed, so CreateService accepts it; that the file is missing comes out only
  // at the start.
  EXPECT_EQ(StartService("Ghost"), ERROR_FILE_NOT_FOUND);
  ServiceStatus s;
  ASSERT_EQ(QueryServiceStatus("Ghost", s), ERROR_SUCCESS);
  EXPECT_EQ(s.current_state, SERVICE_STOPPED);
  // The code that StartService returned is also kept in the status, so a later query can still
  // tell why the service is not running.
  EXPECT_EQ(s.win32_exit_code, ERROR_FILE_NOT_FOUND);
}

TEST(ScCommand, CreateQueryAndFailures) {
  testing::TempRoot root;
  // Output and error text are joined, so a search finds a message whichever stream it went to.
  auto run = [](std::vector<std::string> args, std::string* out_text = nullptr) {
    std::ostringstream out, err;
    int rc = RunScCommand(args, out, err);
    if (out_text != nullptr) *out_text = out.str() + err.str();
    return rc;
  };
  std::string text;
  // Each option name and its value are separate arguments, and "/" separates dependencies, so
  // "a/b" becomes the two services a and b.
  EXPECT_EQ(run({"create", "Tool", "binPath=", "/opt/x/prog", "depend=", "a/b", "start=", "demand"}, &text), 0) << text;
  ServiceConfig c;
  ASSERT_EQ(QueryServiceConfig("Tool", c), ERROR_SUCCESS);
  // The command adds the quotes itself, even to a path without blanks.
  EXPECT_EQ(c.binary_path, "\"/opt/x/prog\"");
  EXPECT_EQ(c.dependencies, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.start_type, SERVICE_DEMAND_START);

  EXPECT_EQ(run({"query", "Tool"}, &text), 0);
  EXPECT_NE(text.find("STATE : 1 STOPPED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WIN32_EXIT_CODE : 0 (0x0)\n"), std::string::npos) << text;

  // The numbers are Win32 codes: 1073 for a service that exists already, 1060 for one that does
  // not exist and 1062 for one that is not active. The usage cases lack the program path, name an
  // unknown command or lack the service name.
  struct Case {
    std::vector<std::string> args;
    const char* want;
  } failures[] = {
      {{"create", "Tool", "binPath=", "/x"}, "FAILED 1073"},
      {{"query", "Nope"}, "FAILED 1060"},
      {{"stop", "Tool"}, "FAILED 1062"},
      {{"create", "Tool2"}, "usage"},
      {{"frobnicate", "Tool"}, "usage"},
      {{"query"}, "usage"},
  };
  for (const Case& f : failures) {
    // Refused services and wrong usage share the exit code 1, so only the text tells them apart.
    EXPECT_EQ(run(f.args, &text), 1) << f.args[0];
    EXPECT_NE(text.find(f.want), std::string::npos) << text;
  }
  EXPECT_EQ(run({"delete", "Tool"}, &text), 0);
  // The first delete removed the service, so the same command now fails.
  EXPECT_EQ(run({"delete", "Tool"}, &text), 1);
}

}  // namespace
}  // namespace qvnx::service
