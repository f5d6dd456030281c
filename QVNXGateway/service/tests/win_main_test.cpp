/*
 * Runs the program's entry point inside the test process and checks what it leaves behind: exit
 * statuses, registry keys, service entries and the service-mode flag. The plain tests cover the
 * helpers WinMain relies on, namely argument parsing, delays read from the environment and the
 * replaceable clock. The ShellTest cases call WinMain itself, with hooks installed beforehand to
 * show which callbacks ran. Environment variables, clock and hooks are process-wide, so the tests
 * put variables and clock back. The registration test is one long sequence in which later steps
 * depend on the keys left by earlier ones.
 */
#include <cstdlib>
#include <filesystem>

#include "QVNXGateway/com/class_registration.h"
#include "QVNXGateway/service/server_registration.h"
#include "QVNXGateway/service/tests/shell_fixture.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "platform/sync/clock.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

TEST(WinMainArguments, VerbsAndStartDelay) {
  // VerbOfArgument skips leading dashes and slashes and stops at the next one: in "--/RegServer-x"
  // the verb begins at index 3 and ends before index 12. Case is kept, because WinMain does the
  // case-blind match. An empty verb matches no table entry.
  struct Case {
    const char* argument;
    const char* verb;
  } cases[] = {{"RegServer", "RegServer"}, {"-regserver", "regserver"}, {"/REGSERVER", "REGSERVER"},
               {"--/RegServer-x", "RegServer"}, {"Reg/Server", "Reg"}, {"-", ""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(VerbOfArgument(c.argument), c.verb) << c.argument;

  // The start delay and the final pause: their defaults unless the variable holds a number.
  struct Delay {
    const char* variable;
    uint32_t (*read)();
    uint32_t fallback;
  } settings[] = {{"QVNX_START_DELAY_MS", StartDelayMs, 15000}, {"QVNX_FINAL_PAUSE_MS", FinalPumpMs, 8000}};
  struct Value {
    const char* env;  // nullptr: unset
    // Signed and wider than the uint32_t results, so -1 cannot collide with a real delay. Zero is
    // a valid setting, distinct from the default.
    int64_t want;     // -1: the default
  } values[] = {{nullptr, -1}, {"0", 0}, {"250", 250}, {"", -1}, {"soon", -1}};
  for (const Delay& d : settings) {
    const char* before = std::getenv(d.variable);
    const bool had = before != nullptr;
    // Copied because setenv and unsetenv may invalidate the pointer getenv returned. The separate
    // flag tells a variable set to empty from one that was unset.
    const std::string kept = had ? before : "";
    for (const Value& v : values) {
      if (v.env) ::setenv(d.variable, v.env, 1);
      else ::unsetenv(d.variable);
      EXPECT_EQ(d.read(), v.want < 0 ? d.fallback : static_cast<uint32_t>(v.want))
          << d.variable << "=" << (v.env ? v.env : "(unset)");
    }
    if (had) ::setenv(d.variable, kept.c_str(), 1);
    else ::unsetenv(d.variable);
  }
}

TEST(WinMainArguments, TheClockStartsWhereTheEnvironmentSays) {
  ::setenv("QVNX_CLOCK_START", "1000000000", 1);
  // The clock is a function-local static, built on the first call that finds a nonzero number;
  // later calls in this process install that same object.
  SetClockFromEnvironment();
  const time_t now = qvnx::sync::Now();
  ::unsetenv("QVNX_CLOCK_START");
  qvnx::sync::SetClock(nullptr);
  EXPECT_GE(now, 1000000000);
  EXPECT_LT(now, 1000000000 + 600) << "the clock runs at the real rate from its start";
  // This bound lies 700 million seconds past the test clock's start, so the replaced clock could
  // not satisfy it.
  EXPECT_GT(qvnx::sync::Now(), 1700000000) << "back on the system's clock";
}

// Yields a marker instead of an empty string when the key or the value cannot be read, so an
// absent value never passes for an empty one.
std::string ServiceValue(const std::string& service, const char* name) {
  RegKey key;
  std::string v;
  if (key.Open(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\" + service) != ERROR_SUCCESS ||
      key.QueryString(name, v) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return v;
}

bool KeyExists(Hive hive, const std::string& path) {
  RegKey key;
  return key.Open(hive, path) == ERROR_SUCCESS;
}

// An empty name reads the key's default value, where COM keeps class names and server paths.
std::string ClassValue(const std::string& path, const char* name) {
  RegKey key;
  std::string v;
  if (key.Open(Hive::kClassesRoot, path) != ERROR_SUCCESS || key.QueryString(name, v) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return v;
}

TEST_F(ShellTest, RegistrationVerbsInstallAndRemove) {
  int standalone_defaults = 0;
  GatewayHooks hooks;
  // RegSVService reaches this hook through GetGatewayHooks, so it must be installed before that
  // verb runs.
  hooks.write_standalone_defaults = [&] {
    ++standalone_defaults;
    return S_OK;
  };
  SetGatewayHooks(hooks);
  const std::string placed = PlacedProgramPath();
  const std::string status_class = "CLSID\\" + CLSIDToString(CLSID_CQVNXStatus);
  const std::string status_app = "AppID\\" + CLSIDToString(CLSID_CQVNXStatus);
  const std::string libid = "TypeLib\\" + CLSIDToString(LIBID_QVNXGatewayLib);

  // Each step runs one verb; the checks after it describe the machine afterwards.
  ASSERT_EQ(WinMain({"-RegEXService"}), 0);
  // The path is quoted because Windows would otherwise split an image path at its spaces.
  EXPECT_EQ(ServiceValue("QuorvaneEX", "ImagePath"), "\"" + placed + "\"");
  EXPECT_EQ(ServiceValue("QuorvaneEX", "Description"), "Text Messaging connector for Microsoft Exchange Server");
  EXPECT_EQ(ServiceValue("QuorvaneEX", "DisplayName"), "QuorvaneEX");
  EXPECT_EQ(ServiceValue("QuorvaneEX", "ObjectName"), "LocalSystem");
  qvnx::service::ServiceConfig config;
  ASSERT_EQ(qvnx::service::QueryServiceConfig("QuorvaneEX", config), ERROR_SUCCESS);
  EXPECT_EQ(config.dependencies, (std::vector<std::string>{"msexchangesa", "msexchangeis", "msexchangemta"}));
  EXPECT_EQ(config.start_type, qvnx::service::SERVICE_AUTO_START);
  // Holds only if both paths resolve to the same file; a separate copy with equal content would
  // fail.
  EXPECT_TRUE(std::filesystem::equivalent(placed, qvnx::service::ProgramFilePath())) << "program placed";
  EXPECT_EQ(std::filesystem::path(placed).parent_path(), root_.path() / "program");
  RegKey source;
  std::string message_file;
  uint32_t types = 0;
  ASSERT_EQ(source.Open(Hive::kLocalMachine, qvnx::eventlog::EventSourceKeyPath("QuorvaneEX")), ERROR_SUCCESS);
  EXPECT_EQ(source.QueryString("EventMessageFile", message_file), ERROR_SUCCESS);
  EXPECT_EQ(source.QueryDword("TypesSupported", types), ERROR_SUCCESS);
  EXPECT_EQ(message_file, placed);
  // The value is a bit mask: error 1, warning 2 and information 4 add up to 7.
  EXPECT_EQ(types, 7u);
  std::string dir;
  EXPECT_EQ(GetInstallDirectory("QuorvaneEX", dir), S_OK);
  EXPECT_EQ(dir, (root_.path() / "program").string() + "/");
  EXPECT_EQ(ClassValue(status_app, "LocalService"), "QuorvaneEX") << "the classes name the installed service";

  // The verb registers the classes again before trying the entry, and reports 1 if either step
  // fails.
  EXPECT_EQ(WinMain({"RegEXService"}), 1) << "the service exists already";

  // This verb returns 0 even when its steps fail, so the exit status proves little and the checks
  // below carry the test.
  ASSERT_EQ(WinMain({"/regsvservice"}), 0);
  EXPECT_EQ(standalone_defaults, 1);
  EXPECT_EQ(ServiceValue("QuorvaneSV", "Description"), "Text Messaging Server");
  ASSERT_EQ(qvnx::service::QueryServiceConfig("QuorvaneSV", config), ERROR_SUCCESS);
  // The variable still held the three Exchange dependencies from the earlier query, so an empty
  // list shows they were replaced.
  EXPECT_TRUE(config.dependencies.empty());
  EXPECT_TRUE(KeyExists(Hive::kLocalMachine, qvnx::eventlog::EventSourceKeyPath("QuorvaneSV")));
  // Both services share one AppID value, so the latest registration decides which service hosts
  // the classes.
  EXPECT_EQ(ClassValue(status_app, "LocalService"), "QuorvaneSV");
  EXPECT_EQ(ClassValue(status_class + "\\LocalServer32", ""), qvnx::service::ProgramFilePath());
  for (const char* progid : {"Component.CQVNXStatus.1", "Component.CQVNXClient.1", "Component.CQVNXMessaging.1",
                             "Component.CQVNXAdmin.1"}) {
    EXPECT_EQ(ClassValue(progid, ""), "QuorvaneEX Gateway Class") << progid;
  }
  EXPECT_EQ(ClassValue(libid + "\\1.0", ""), "QVNXGateway 1.0 Type Library");
  EXPECT_EQ(ClassValue("Interface\\" + CLSIDToString(IID_IMessaging) + "\\TypeLib", ""),
            CLSIDToString(LIBID_QVNXGatewayLib));
  EXPECT_EQ(WinMain({"RegSVService"}), 0) << "again: still 0";

  // Registers classes only: hosting moves back to the Exchange service while both service entries
  // stay as they are.
  ASSERT_EQ(WinMain({"RegServer"}), 0);
  EXPECT_EQ(ClassValue(status_app, "LocalService"), "QuorvaneEX");

  ASSERT_EQ(WinMain({"UnregEXService"}), 0);
  EXPECT_FALSE(KeyExists(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX"));
  EXPECT_FALSE(KeyExists(Hive::kLocalMachine, qvnx::eventlog::EventSourceKeyPath("QuorvaneEX")));
  // UnregEXService removes just the service entry. The standalone removal below needs the classes
  // still present, since its exit status comes from unregistering them.
  EXPECT_TRUE(KeyExists(Hive::kClassesRoot, status_class)) << "the classes stay";
  EXPECT_EQ(WinMain({"UnregEXService"}), 1) << "nothing left to remove";

  ASSERT_EQ(WinMain({"UnregSVService"}), 0);
  EXPECT_FALSE(KeyExists(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV"));
  EXPECT_FALSE(KeyExists(Hive::kLocalMachine, qvnx::eventlog::EventSourceKeyPath("QuorvaneSV")));
  // The explicit std::string keeps the braced list to one element type, which the range-for needs
  // to deduce it.
  for (const std::string& key : {status_class, status_app, std::string("Component.CQVNXAdmin"), libid,
                                 "Interface\\" + CLSIDToString(IID_IClient)}) {
    EXPECT_FALSE(KeyExists(Hive::kClassesRoot, key)) << key;
  }
  EXPECT_EQ(WinMain({"UnregSVService"}), 1) << "the classes were removed already";
  EXPECT_EQ(WinMain({"/UnregServer"}), 1) << "nothing registered any more";
}

// "notserv" is not in the verb table, so WinMain goes on to the start delay, set to 0 here to
// avoid a 15-second wait. Console mode calls ServiceMain only when a second argument names a
// service.
TEST_F(ShellTest, NotservWithoutANameRunsNothing) {
  ::setenv("QVNX_START_DELAY_MS", "0", 1);
  SetGatewayHooks(Recording());
  EXPECT_EQ(WinMain({"notserv"}), 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(IsServiceMode(), 0);
  ::unsetenv("QVNX_START_DELAY_MS");
}

TEST_F(ShellTest, ServiceModeOutsideTheServiceDatabaseEndsAtOnce) {
  // "-NOTSERV" is no console mode: the program is a service, but none that the database knows.
  ::setenv("QVNX_START_DELAY_MS", "0", 1);
  SetGatewayHooks(Recording());
  // Console mode compares the whole first argument, so the dash that a verb may carry makes this
  // service mode. WinMain returns 0 whatever the dispatcher gives; a nonzero result only signals
  // the service stop.
  EXPECT_EQ(WinMain({"-NOTSERV", "QuorvaneSV"}), 0);
  // The mode is stored before the dispatcher is called and not reset afterwards, so it can still
  // be read here.
  EXPECT_EQ(IsServiceMode(), 1);
  EXPECT_TRUE(Calls().empty());
  ::unsetenv("QVNX_START_DELAY_MS");
}

}  // namespace
