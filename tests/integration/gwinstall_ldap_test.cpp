// The installer gwinstall without a display on a fresh root against a private slapd that holds the test
// organisation: it installs the service, the connector object, the address template, the share, the
// gateway store and the access group, and protects the program directory; the service then starts the
// connector in Exchange mode and keeps running; a reinstall keeps the edited configuration and address
// space and starts the connector again; an install that cannot succeed changes nothing; the uninstall
// removes what the install made and, of the directory, only the device contacts.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/config/connector_config.h"
#include "platform/base/files.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "platform/service/service_status.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/ldap_cut_proxy.h"
#include "tests/support/loopback_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::RunProgram;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kGwinstall = QVNX_PROGRAM_GWINSTALL;
const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kSc = QVNX_PROGRAM_QVNX_SC;
const std::string kReg = QVNX_PROGRAM_QVNX_REG;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kServiceKey = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX";
const std::string kExchange = "CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test";
const std::string kAdminGroup = "CN=First Administrative Group,CN=Administrative Groups,CN=First Organization," + kExchange;
const std::string kConnector =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups," + kAdminGroup;
const std::string kMailUser = "CN=Mail User,CN=Users,DC=quorvane,DC=test";
const std::string kTemplate = "CN=PAGE,CN=409,CN=Address-Templates,CN=Addressing,CN=First Organization," + kExchange;

fs::path Root() { return fs::path(std::getenv("QVNX_ROOT")); }

class Gwinstall : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    if (HasFatalFailure()) return;
    // A fresh organisation: the seed's connector object is not there.
    std::string error;
    ASSERT_TRUE(slapd().AddLdif("dn: " + kConnector + "\nchangetype: delete\n", &error)) << error;
    RegKey shares;
    ASSERT_EQ(shares.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Shares"), 0u);
    ASSERT_EQ(shares.SetString("LocalServerName", "SRV1"), 0u);
    // A mail user with an address of the connector's type: no device.
    ASSERT_TRUE(slapd().AddLdif("dn: " + kMailUser + "\nobjectClass: user\ncn: Mail User\n"
                                "targetAddress: PAGE:someone@quorvane.test\n", &error)) << error;
    // The access group of this test, made by the install and removed afterwards.
    group_ = "qvnxt" + std::to_string(::getpid());
    RegKey rpc;
    ASSERT_EQ(rpc.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Rpc"), 0u);
    ASSERT_EQ(rpc.SetString("AccessGroup", group_), 0u);
    // Secrets already in the program directory before the install.
    fs::create_directories(Root() / "program");
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(Root() / "program" / "SMPP.cfg", "password=secret\r\n", 0600));
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(Root() / "program" / "AutoExport.csv", "pins\r\n", 0640));
    templates_ = Root() / "templates";
    fs::create_directories(templates_);
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(templates_ / "PageADT.oel", std::string("syntax\0bytes", 12)));
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(templates_ / "PageADT.blt", "table"));
  }

  void TearDown() override {
    for (const std::string& user : users_) RunProgram("/usr/sbin/userdel", {user});
    if (!group_.empty() && ::getgrnam(group_.c_str()) != nullptr) RunProgram("/usr/sbin/groupdel", {group_});
    SlapdFixture::TearDown();
  }

  // Every entry of the directory with its user attributes, entries sorted; without the device contacts
  // of the type PAGE when `devices` is false.
  std::string Dump(bool devices = true) {
    ProgramResult r = RunProgram("/usr/bin/ldapsearch", {"-H", slapd().ldapi_uri(), "-x", "-D", qvnx::testing::kTestRootDn,
                                                         "-y", slapd().root_password_file(), "-b",
                                                         qvnx::testing::kTestDomainDn, "-LLL", "-o", "ldif-wrap=no", "*"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> entries;
    std::istringstream in(r.output);
    std::string entry, line;
    while (std::getline(in, line)) {
      if (line.empty()) {
        if (!entry.empty()) entries.push_back(entry);
        entry.clear();
      } else {
        entry += line + "\n";
      }
    }
    if (!entry.empty()) entries.push_back(entry);
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const std::string& e : entries) {
      bool device = e.find("\nextensionName: QVNX\n") != std::string::npos &&
                    e.find("\ntargetAddress: PAGE:") != std::string::npos &&
                    e.find("\nobjectClass: contact\n") != std::string::npos;
      if (devices || !device) all += e + "\n";
    }
    return all;
  }

  ProgramResult Install(const std::string& server = "SRV1") {
    return RunProgram(kGwinstall, {"--headless", "--organization", "First Organization", "--admin-group",
                                   "First Administrative Group", "--routing-group", "First Routing Group", "--server",
                                   server, "--gateway-program", kGateway, "--templates", templates_.string()});
  }

  static void SetLocalServerName(const std::string& name) {
    RegKey shares;
    ASSERT_EQ(shares.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Shares"), 0u);
    ASSERT_EQ(shares.SetString("LocalServerName", name), 0u);
  }

  // The running connector's process id, once the service reports it running (0 when it does not).
  static int32_t RunningPid() {
    qvnx::service::ServiceStatus status;
    int32_t pid = 0;
    if (qvnx::service::QueryServiceStatus("QuorvaneEX", status, &pid) != 0) return 0;
    return status.current_state == qvnx::service::SERVICE_RUNNING ? pid : 0;
  }

  // The connector's configuration text and address space as the directory holds them.
  std::string Settings() {
    std::string all;
    for (const char* attribute : {"delivEITs", "routingList"}) {
      for (const dir::Value& v : Values(kConnector, attribute)) all += v.text + "|";
    }
    return all;
  }

  // The directory reached at `uri` with the root DN's password (a simple bind over TCP).
  qvnx::directory::LdapSettings SettingsAt(const std::string& uri) {
    qvnx::directory::LdapSettings settings = slapd().ExternalSettings();
    settings.server_uri = uri;
    settings.bind_method = qvnx::directory::BindMethod::kSimple;
    settings.bind_dn = qvnx::testing::kTestRootDn;
    settings.password_file = slapd().root_password_file();
    settings.timeout_seconds = 5;
    return settings;
  }

  // The connector runs (started by the service control manager, without the start delay) and has
  // finished its start. The service reports running as soon as its service thread is up, before that
  // thread has logged on to the directory; only the start's event (1034) says the logon is done, so
  // the directory settings the test changes next are no longer read by this start.
  void StartConnector() {
    const size_t starts = qvnx::testing::exchange::StartCount();
    StartDelay delay("0");
    ProgramResult start = RunProgram(kSc, {"start", "QuorvaneEX"});
    ASSERT_EQ(start.exit_code, 0) << start.output;
    ASSERT_TRUE(WaitUntil(60000, [&] { return RunningPid() > 0 && qvnx::testing::exchange::StartCount() > starts; }))
        << ReadText(Root() / "run" / "QuorvaneEX.out") << qvnx::testing::exchange::EventLog();
  }

  // The administrator's edits of the connector: its configuration and its address space.
  void EditSettings() {
    config::ConnectorConfig edited = config::DefaultConnectorConfig("/elsewhere");
    edited.ServerName = "SRV1";
    edited.RetryCounter = "3";
    std::string text;
    ASSERT_EQ(config::BuildConnectorConfig(edited, text), S_OK);
    std::unique_ptr<dir::DirectoryObject> object;
    ASSERT_EQ(dir::OpenObject("LDAP://" + kConnector, object), S_OK);
    ASSERT_EQ(object->PutEx(dir::PropertyOp::kUpdate, "delivEITs", {dir::Value::Octets(text)}), S_OK);
    ASSERT_EQ(object->PutEx(dir::PropertyOp::kUpdate, "routingList",
                            {dir::Value::String("Local:PAGE:555*;2"), dir::Value::String("PAGE:*;7")}),
              S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }

  // Every value of the service's key `subkey`, "name=type:data" sorted ("" when the key is missing).
  static std::string RegistryValues(const std::string& subkey) {
    RegKey key;
    std::vector<std::pair<std::string, qvnx::registry::RegValue>> values;
    if (key.Open(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\" + subkey) != 0 ||
        key.EnumValues(values) != 0) {
      return "";
    }
    std::vector<std::string> lines;
    for (const auto& [name, value] : values) lines.push_back(name + "=" + std::to_string(value.type) + ":" + value.data);
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
  static std::string Parameters() { return RegistryValues("Parameters"); }
  // The Parameters values and the Preferences, as the connector reads them at its start.
  static std::string ServiceSettings() {
    return "Parameters:\n" + Parameters() + "Preferences:\n" + RegistryValues("Preferences");
  }

  // What an administrator sets under the service's key with qvnx-reg: a trace level among the
  // Parameters values and two preferences.
  static void SetAdministratorSettings() {
    const std::vector<std::string> adds[] = {
        {kServiceKey + "\\Parameters", "/v", "Debug", "/t", "REG_DWORD", "/d", "0x204", "/f"},
        {kServiceKey + "\\Preferences", "/v", "BadTimeAutoResubmit", "/t", "REG_DWORD", "/d", "1", "/f"},
        {kServiceKey + "\\Preferences", "/v", "RemindersFromAddress", "/d", "pager-admin@quorvane.test", "/f"},
    };
    for (const std::vector<std::string>& add : adds) {
      std::vector<std::string> args = {"add"};
      args.insert(args.end(), add.begin(), add.end());
      ProgramResult r = RunProgram(kReg, args);
      ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    const std::string settings = ServiceSettings();
    for (const char* name : {"Debug=", "BadTimeAutoResubmit=", "RemindersFromAddress="}) {
      ASSERT_NE(settings.find(name), std::string::npos) << name << "\n" << settings;
    }
  }

  // A system account for the test (removed afterwards), in `group` when one is given.
  std::string AddUser(const std::string& tag, const std::string& group) {
    const std::string name = "qvnx" + tag + std::to_string(::getpid());
    std::vector<std::string> args = {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin"};
    if (!group.empty()) args.insert(args.end(), {"-G", group});
    args.push_back(name);
    ProgramResult r = RunProgram("/usr/sbin/useradd", args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    users_.push_back(name);
    return name;
  }

  // Runs `program` as `user` with the user's groups.
  static ProgramResult RunAs(const std::string& user, const std::string& program,
                             const std::vector<std::string>& args) {
    const passwd* pw = ::getpwnam(user.c_str());
    if (pw == nullptr) return {};
    std::vector<std::string> all = {"--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
                                    "--init-groups", program};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/setpriv", all);
  }

  // Nothing below the program directory is open to other users, and no data file may be run.
  static void ExpectProgramDirectoryClosed() {
    const fs::path program = Root() / "program";
    std::vector<fs::path> all{program};
    for (const auto& entry : fs::recursive_directory_iterator(program)) all.push_back(entry.path());
    for (const fs::path& p : all) {
      if (fs::is_symlink(fs::symlink_status(p))) continue;  // the program link; its target is the build's
      EXPECT_EQ(fs::status(p).permissions() & fs::perms::others_all, fs::perms::none) << p;
    }
    for (const char* data : {"SMPP.cfg", "AutoExport.csv"}) {
      EXPECT_EQ(fs::status(program / data).permissions() & fs::perms::others_all & fs::perms::all, fs::perms::none);
      EXPECT_EQ(fs::status(program / data).permissions() &
                    (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                fs::perms::none) << data;
    }
    // A log the connector writes later inherits the closed list.
    ASSERT_TRUE(qvnx::base::AppendToFile(program / "later.log", "x"));
    EXPECT_EQ(fs::status(program / "later.log").permissions() & fs::perms::others_all, fs::perms::none);
    fs::remove(program / "later.log");
  }

  static std::vector<dir::Value> Values(const std::string& dn, const std::string& attribute) {
    std::unique_ptr<dir::DirectoryObject> object;
    std::vector<dir::Value> values;
    if (dir::OpenObject("LDAP://" + dn, object) == S_OK) object->GetEx(attribute, values);
    return values;
  }

  static bool Exists(const std::string& dn) {
    std::unique_ptr<dir::DirectoryObject> object;
    return dir::OpenObject("LDAP://" + dn, object) == S_OK;
  }

  fs::path templates_;
  std::string group_;
  std::vector<std::string> users_;
};

TEST_F(Gwinstall, InstallsRunsReinstallsAndUninstalls) {
  const std::string before = Dump(false);
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EXPECT_NE(install.output.find("connector object QuorvaneEXSRV1 in the routing group First Routing Group: installed"),
            std::string::npos) << install.output;

  // What the install made.
  EXPECT_EQ(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0);
  std::vector<dir::Value> eits = Values(kConnector, "delivEITs");
  ASSERT_EQ(eits.size(), 1u);
  EXPECT_EQ(std::count(eits[0].text.begin(), eits[0].text.end(), '\n'), 39) << eits[0].text;
  EXPECT_EQ(eits[0].text.substr(0, 12), "10.0\r\nSRV1\r\n");
  std::vector<dir::Value> routing = Values(kConnector, "routingList");
  ASSERT_EQ(routing.size(), 1u);
  EXPECT_EQ(routing[0].text, "PAGE:*;1");
  EXPECT_EQ(Values(kConnector, "homeMDB").at(0).text,
            "CN=Mailbox Store (SRV1),CN=First Storage Group,CN=InformationStore,CN=SRV1,CN=Servers," + kAdminGroup);
  EXPECT_EQ(Values(kTemplate, "addressSyntax").at(0).text, std::string("syntax\0bytes", 12));
  EXPECT_EQ(Values(kTemplate, "helpFileName").at(0).text, "PageADT.hlp");
  EXPECT_TRUE(Values(kTemplate, "helpData32").empty()) << "no PageADT.hlp was shipped";
  EXPECT_TRUE(fs::is_directory(Root() / "shares" / "SRV1" / "QuorvaneEX"));
  EXPECT_NE(::getgrnam(group_.c_str()), nullptr) << "the access group of the service's interfaces";
  ExpectProgramDirectoryClosed();

  // The service runs the connector in Exchange mode against this directory and the store the install
  // made, and keeps running; the access group is there, so its start reports no error about it.
  const fs::path events = Root() / "eventlog" / "Application.log";
  {
    StartDelay delay("0");
    ProgramResult start = RunProgram(kSc, {"start", "QuorvaneEX"});
    ASSERT_EQ(start.exit_code, 0) << start.output;
    EXPECT_TRUE(WaitUntil(60000, [&] { return ReadText(events).find("\t1034\t") != std::string::npos; }))
        << ReadText(events) << ReadText(Root() / "run" / "QuorvaneEX.out");
  }
  EXPECT_EQ(ReadText(events).find("access group"), std::string::npos) << ReadText(events);
  const int32_t pid = RunningPid();
  ASSERT_GT(pid, 0);

  // The administrator edits the connector and its service's settings; a reinstall keeps the edits.
  EditSettings();
  SetAdministratorSettings();
  const std::string edited_settings = Settings(), service_settings = ServiceSettings();

  // Installs that cannot succeed change nothing: a server name this machine does not answer to, and
  // one it answers to that has no information store in the directory.
  ProgramResult refused = Install("SRV2");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("LocalServerName /d SRV2"), std::string::npos) << refused.output;
  SetLocalServerName("SRV2");
  refused = Install("SRV2");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("no information store"), std::string::npos) << refused.output;
  SetLocalServerName("SRV1");
  EXPECT_EQ(Settings(), edited_settings);
  EXPECT_EQ(RunningPid(), pid) << "the connector was not touched";

  // The reinstall stops the running connector before it replaces the service, then starts it again.
  {
    StartDelay delay("0");
    install = Install();
  }
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EXPECT_TRUE(WaitUntil(5000, [&] { return ::kill(pid, 0) != 0; })) << "the connector process ended";
  EXPECT_TRUE(WaitUntil(60000, [&] { return RunningPid() > 0 && RunningPid() != pid; }))
      << "the connector runs again after the reinstall";
  EXPECT_EQ(Settings(), edited_settings);
  EXPECT_EQ(ServiceSettings(), service_settings);
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(Root() / "program" / "MessageID.dat", "17"));
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(Root() / "program" / "progress.log", "x"));

  // Uninstall: no other servers, remove the devices and the address type, sure.
  ProgramResult uninstall = RunProgram(kGwinstall, {"--uninstall", "--headless", "--answers", "no,yes,yes"});
  ASSERT_EQ(uninstall.exit_code, 0) << uninstall.output;
  for (const char* line : {"Quorvane/ex was uninstalled.", "connector object QuorvaneEXSRV1 in the routing group First "
                           "Routing Group: removed", "address template PAGE: removed",
                           "device contacts of the type PAGE: 2 removed, 0 kept"}) {
    EXPECT_NE(uninstall.output.find(line), std::string::npos) << line << "\n" << uninstall.output;
  }
  EXPECT_NE(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << "the service entry is gone";
  EXPECT_FALSE(Exists(kConnector));
  EXPECT_FALSE(Exists(kTemplate));
  EXPECT_FALSE(Exists("CN=Pager One,CN=Users,DC=quorvane,DC=test")) << "a device contact of the type";
  EXPECT_TRUE(Exists(kMailUser)) << "users stay";
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "shares" / "SRV1" / "QuorvaneEX")));
  EXPECT_FALSE(fs::exists(Root() / "program" / "MessageID.dat"));
  EXPECT_FALSE(fs::exists(Root() / "program" / "progress.log"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "program" / "qvnxgateway")));
  EXPECT_EQ(Dump(), before) << "everything but the PAGE device contacts is as it was";
}

// A service entry whose Parameters were lost (an install that broke off before them) does not cost the
// connector object its configuration: the next install carries it over.
TEST_F(Gwinstall, AConnectorObjectWithoutRecordedParametersKeepsItsSettings) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  {
    std::unique_ptr<dir::DirectoryObject> object;
    ASSERT_EQ(dir::OpenObject("LDAP://" + kConnector, object), S_OK);
    ASSERT_EQ(object->PutEx(dir::PropertyOp::kUpdate, "routingList", {dir::Value::String("PAGE:77*;3")}), S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }
  const std::string settings = Settings();
  ProgramResult gone = RunProgram(kReg, {"delete", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters", "/f"});
  ASSERT_EQ(gone.exit_code, 0) << gone.output;
  install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EXPECT_EQ(Settings(), settings);
}

// An install that fails after the installed connector was taken off (here: its program cannot be placed)
// puts that connector back with its settings and its Parameters values.
TEST_F(Gwinstall, AnInstallThatFailsHalfwayPutsTheEarlierConnectorBack) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  {
    std::unique_ptr<dir::DirectoryObject> object;
    ASSERT_EQ(dir::OpenObject("LDAP://" + kConnector, object), S_OK);
    ASSERT_EQ(object->PutEx(dir::PropertyOp::kUpdate, "routingList", {dir::Value::String("PAGE:88*;4")}), S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }
  const std::string settings = Settings();
  const fs::path not_a_directory = Root() / "plain-file";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(not_a_directory, "x"));
  ProgramResult failed = RunProgram(
      kGwinstall, {"--headless", "--organization", "First Organization", "--program-directory", not_a_directory.string(),
                   "--gateway-program", kGateway, "--templates", templates_.string()});
  EXPECT_EQ(failed.exit_code, 1) << failed.output;
  EXPECT_NE(failed.output.find("cannot be placed"), std::string::npos) << failed.output;
  EXPECT_EQ(Settings(), settings);
  EXPECT_EQ(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << "the service entry is back";
  ProgramResult home = RunProgram(kReg, {"query", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters",
                                         "/v", "HomeDSA"});
  EXPECT_NE(home.output.find("SRV1"), std::string::npos) << home.output;
}

// A reinstall while the connector is still starting waits the start out, stops it and keeps the
// connector's settings and those under its service's key; the connector runs again afterwards.
TEST_F(Gwinstall, AReinstallWhileTheConnectorStartsKeepsItsSettings) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EditSettings();
  SetAdministratorSettings();
  const std::string settings = Settings(), service_settings = ServiceSettings();
  {
    StartDelay delay("5000");
    ProgramResult start = RunProgram(kSc, {"start", "QuorvaneEX"});
    ASSERT_EQ(start.exit_code, 0) << start.output;
    qvnx::service::ServiceStatus status;
    ASSERT_EQ(qvnx::service::QueryServiceStatus("QuorvaneEX", status), 0u);
    ASSERT_EQ(status.current_state, qvnx::service::SERVICE_START_PENDING);
    install = Install();
  }
  EXPECT_EQ(install.exit_code, 0) << install.output;
  EXPECT_EQ(Settings(), settings);
  EXPECT_EQ(ServiceSettings(), service_settings);
  EXPECT_TRUE(WaitUntil(60000, [&] { return RunningPid() > 0; })) << "the connector runs again";
  EXPECT_EQ(RunProgram(kSc, {"stop", "QuorvaneEX"}).exit_code, 0);
}

// The directory goes away right after the install deleted the connector object: the service entry and
// the settings under its key are put back at once, and the object's saved copy stays in a file only its
// owner may read until the command the failure names puts it back, and the connector runs again. A copy
// that lost its last lines is refused.
TEST_F(Gwinstall, ADirectoryLostAfterTheDeleteLeavesACopyThatTheNamedCommandPutsBack) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EditSettings();
  SetAdministratorSettings();
  const std::string settings = Settings(), service_settings = ServiceSettings();
  StartConnector();

  qvnx::testing::LdapCutProxy proxy(qvnx::testing::UriPort(slapd().tcp_uri()));
  UseSettings(SettingsAt(proxy.uri()));
  ProgramResult failed = Install();
  EXPECT_TRUE(proxy.cut()) << failed.output;
  EXPECT_EQ(failed.exit_code, 1) << failed.output;
  EXPECT_EQ(ServiceSettings(), service_settings) << failed.output;
  EXPECT_EQ(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << "the service entry is back";

  const std::string command = "put it back with: gwinstall --restore ";
  const size_t at = failed.output.find(command);
  ASSERT_NE(at, std::string::npos) << failed.output;
  const fs::path saved = failed.output.substr(at + command.size(), failed.output.find('\n', at) - at - command.size());
  ASSERT_TRUE(fs::exists(saved)) << saved;
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(saved.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  UseSettings(slapd().ExternalSettings());
  ASSERT_FALSE(Exists(kConnector)) << "the directory was cut off after the delete";
  ProgramResult refused = Install();
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_NE(refused.output.find("put it back first with: gwinstall --restore " + saved.string()), std::string::npos)
      << "no install replaces the only copy\n" << refused.output;
  // The copy without its last line (the end of the connector object's values) is refused whole.
  const std::string whole = ReadText(saved);
  ASSERT_GT(whole.size(), 1u);
  const fs::path cut = saved.parent_path() / "cut.saved";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(cut, whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1), 0600));
  ProgramResult refused_cut = RunProgram(kGwinstall, {"--restore", cut.string()});
  EXPECT_EQ(refused_cut.exit_code, 1) << refused_cut.output;
  EXPECT_NE(refused_cut.output.find("does not hold a saved connector"), std::string::npos) << refused_cut.output;
  EXPECT_FALSE(Exists(kConnector)) << "nothing of the cut copy was put back";
  fs::remove(cut);
  ProgramResult restore;
  {
    StartDelay delay("0");
    restore = RunProgram(kGwinstall, {"--restore", saved.string()});
  }
  EXPECT_EQ(restore.exit_code, 0) << restore.output;
  EXPECT_EQ(Settings(), settings);
  EXPECT_EQ(ServiceSettings(), service_settings);
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_TRUE(WaitUntil(60000, [&] { return RunningPid() > 0; }))
      << "the connector runs again\n" << restore.output << ReadText(Root() / "run" / "QuorvaneEX.out")
      << ReadText(Root() / "eventlog" / "Application.log");
  EXPECT_EQ(RunProgram(kSc, {"stop", "QuorvaneEX"}).exit_code, 0);
}

// An uninstall that cannot reach the directory removes nothing and says so; one that loses it after
// the connector object was deleted says what it removed and what it could not check, and fails.
TEST_F(Gwinstall, AnUninstallWithoutTheDirectoryRemovesNothingAndSaysWhatIsLeft) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  const std::string service = "service QuorvaneEX (" + (Root() / "program" / "qvnxgateway").string() + "): ";
  UseSettings(SettingsAt("ldap://127.0.0.1:" + std::to_string(qvnx::testing::PickFreePort())));
  ProgramResult uninstall = RunProgram(kGwinstall, {"--uninstall", "--headless", "--answers", "no,no"});
  EXPECT_EQ(uninstall.exit_code, 1) << uninstall.output;
  for (const std::string& line : {std::string("the directory cannot be reached"), std::string("nothing was removed"),
                                  service + "installed"}) {
    EXPECT_NE(uninstall.output.find(line), std::string::npos) << line << "\n" << uninstall.output;
  }
  EXPECT_EQ(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << "the service entry stays";

  qvnx::testing::LdapCutProxy proxy(qvnx::testing::UriPort(slapd().tcp_uri()));
  UseSettings(SettingsAt(proxy.uri()));
  uninstall = RunProgram(kGwinstall, {"--uninstall", "--headless", "--answers", "no,no"});
  EXPECT_TRUE(proxy.cut());
  EXPECT_EQ(uninstall.exit_code, 1) << uninstall.output;
  for (const std::string& line :
       {std::string("Uninstall failed"), service + "removed",
        std::string("connector object QuorvaneEXSRV1 in the routing group First Routing Group: cannot be checked")}) {
    EXPECT_NE(uninstall.output.find(line), std::string::npos) << line << "\n" << uninstall.output;
  }
}

// Installs refused over an installed connector change nothing of it, and their report shows the
// connector that is installed, not the refused choices.
TEST_F(Gwinstall, RefusedInstallsReportTheInstalledConnectorAndChangeNothing) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EditSettings();
  const std::string settings = Settings(), parameters = Parameters();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--program-directory", "/tmp/qvnx-outside"}, "not below the state root"},
      {{"--address-type", "PA(GE*)"}, "holds characters an address type cannot hold"},
      {{"--server", "SRV2"}, "LocalServerName /d SRV2"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--organization", "First Organization", "--gateway-program", kGateway};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = RunProgram(kGwinstall, args);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    for (const std::string& line :
         {"service QuorvaneEX (" + (Root() / "program" / "qvnxgateway").string() + "): installed",
          std::string("connector object QuorvaneEXSRV1 in the routing group First Routing Group: installed"),
          std::string("address template PAGE: installed"),
          "share \\\\SRV1\\QuorvaneEX of " + (Root() / "program").string() + ": installed"}) {
      EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
    EXPECT_EQ(Settings(), settings) << c.says;
    EXPECT_EQ(Parameters(), parameters) << c.says;
  }
}

// The restore takes only a whole saved connector from a file that no one else could have written, and
// installs nothing from any other.
TEST_F(Gwinstall, TheRestoreTakesOnlyAWholeFileOfItsOwner) {
  const std::string body = "saved-connector 2\nservice 16 2 1 2f62696e2f7368 51 4c6f63616c53797374656d \nrunning 0\n";
  const std::string whole = body + "end 3\n";
  struct Case {
    std::string text;
    unsigned mode;
    std::string says;
  };
  const Case cases[] = {
      {whole, 0666, "others may write it"},
      {whole.substr(0, whole.size() - 1), 0600, "does not hold a saved connector"},
      {body, 0600, "does not hold a saved connector"},
      {body + "end 2\n", 0600, "does not hold a saved connector"},
      {whole + "running 1\n", 0600, "does not hold a saved connector"},
      {"saved-connector 1\nrunning 0\n", 0600, "does not hold a saved connector"},
  };
  const fs::path file = Root() / "copy.saved";
  for (const Case& c : cases) {
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(file, c.text, c.mode));
    fs::permissions(file, static_cast<fs::perms>(c.mode));
    ProgramResult r = RunProgram(kGwinstall, {"--restore", file.string()});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << c.says;
  }
}

// A reinstall keeps the installed connector's address type unless the option names another one: no
// template of the default type is added and the address space keeps its type.
TEST_F(Gwinstall, AReinstallKeepsTheInstalledAddressTypeUnlessTheOptionNamesAnother) {
  const std::string sms_template =
      "CN=SMS,CN=409,CN=Address-Templates,CN=Addressing,CN=First Organization," + kExchange;
  auto routing = [&] {
    std::string all;
    for (const dir::Value& v : Values(kConnector, "routingList")) all += v.text + "|";
    return all;
  };
  std::vector<std::string> args = {"--headless", "--organization", "First Organization", "--gateway-program", kGateway,
                                   "--templates", templates_.string()};
  std::vector<std::string> sms = args;
  sms.insert(sms.end(), {"--address-type", "SMS"});
  ProgramResult install = RunProgram(kGwinstall, sms);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  ASSERT_EQ(routing(), "SMS:*;1|");

  install = RunProgram(kGwinstall, args);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EXPECT_NE(install.output.find("address template SMS: installed"), std::string::npos) << install.output;
  EXPECT_EQ(routing(), "SMS:*;1|");
  EXPECT_TRUE(Exists(sms_template));
  EXPECT_FALSE(Exists(kTemplate)) << "no PAGE template for a connector of the type SMS";

  std::vector<std::string> page = args;
  page.insert(page.end(), {"--address-type", "PAGE"});
  install = RunProgram(kGwinstall, page);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EXPECT_EQ(routing(), "PAGE:*;1|") << "the option names the new type";
}

// A reinstall that gives up waiting for the running connector to stop (the headless default answers
// Abort) has sent the stop: the connector stops later and is not started again, and the report says
// so, with the command that starts it.
TEST_F(Gwinstall, AReinstallThatGivesUpOnTheStopSaysTheConnectorIsStopped) {
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  const std::string settings = Settings();
  // The connector is stopping and takes its time.
  qvnx::testing::BackgroundProgram connector("/bin/sleep", {"600"});
  ASSERT_TRUE(connector.started());
  qvnx::service::StatusRecord record;
  record.name = "QuorvaneEX";
  record.pid = connector.pid();
  record.start_time = qvnx::service::ProcessStartTime(connector.pid());
  record.sequence = 1;
  record.status.current_state = qvnx::service::SERVICE_STOP_PENDING;
  ASSERT_TRUE(qvnx::service::WriteStatusRecord(record));

  ProgramResult gave_up = Install();
  EXPECT_EQ(gave_up.exit_code, 1) << gave_up.output;
  EXPECT_NE(gave_up.output.find("did not stop in a timely manner"), std::string::npos) << gave_up.output;
  EXPECT_EQ(gave_up.output.find("is as it was"), std::string::npos) << gave_up.output;
  const std::string command = "start it with: qvnx-sc start QuorvaneEX";
  EXPECT_NE(gave_up.output.find("does NOT run now"), std::string::npos) << gave_up.output;
  EXPECT_NE(gave_up.output.find(command), std::string::npos) << gave_up.output;
  EXPECT_EQ(Settings(), settings);

  // It stops; the named command starts it again.
  connector.Signal(SIGKILL);
  ProgramResult ended;
  ASSERT_TRUE(connector.Wait(10000, ended));
  EXPECT_EQ(RunningPid(), 0);
  StartConnector();
  EXPECT_EQ(RunProgram(kSc, {"stop", "QuorvaneEX"}).exit_code, 0);
}

// Points QVNX_ROOT at `root` for its life (the programs and the test's own registry calls).
class UseRoot {
 public:
  explicit UseRoot(const fs::path& root) : previous_(Root()) { ::setenv("QVNX_ROOT", root.c_str(), 1); }
  ~UseRoot() { ::setenv("QVNX_ROOT", previous_.c_str(), 1); }
  UseRoot(const UseRoot&) = delete;
  UseRoot& operator=(const UseRoot&) = delete;

 private:
  fs::path previous_;
};

// On a root that qvnx-reg and gwinstall made, a member of the access group (not root) calls the
// running connector with qvnx-rpc as the README writes the commands; a user outside the group is
// refused and lists nothing under the root.
TEST_F(Gwinstall, AnAccessGroupMemberCallsTheConnectorOnARootTheProgramsMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the accounts";
  const fs::path above = qvnx::testing::MakeTempDir("grp");
  fs::permissions(above, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path root = above / "root";
  {
    UseRoot use(root);
    ProgramResult named = RunProgram(kReg, {"add", "HKLM\\SOFTWARE\\Quorvane\\Shares", "/v", "LocalServerName", "/d",
                                            "SRV1", "/f"});
    ASSERT_EQ(named.exit_code, 0) << named.output;
    struct stat st {};
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0711u) << "others pass through the root, and list nothing";
    UseSettings(slapd().ExternalSettings());
    RegKey rpc;
    ASSERT_EQ(rpc.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Rpc"), 0u);
    ASSERT_EQ(rpc.SetString("AccessGroup", group_), 0u);
    ProgramResult install = Install();
    ASSERT_EQ(install.exit_code, 0) << install.output;
    const std::string member = AddUser("m", group_), outsider = AddUser("o", "");
    ProgramResult runs = RunAs(member, kRpc, {"--help"});
    if (runs.exit_code == 126 || runs.exit_code == 127) {
      GTEST_SKIP() << "the member cannot run " << kRpc << ": " << runs.output;
    }
    StartConnector();
    ASSERT_TRUE(WaitUntil(30000, [&] { return fs::exists(root / "run" / "QuorvaneEX.sock"); }));

    const std::vector<std::string> send = {"IClient", "SendMessage", "me", "pager1",
                                           "A/SNPP:127.0.0.1:1/123///80/0/0/ffffff/ffffff", "Hello"};
    const std::vector<std::string> snapshot = {"ICallList", "Snapshot", "GetCount", "GetCall", "0"};
    for (const std::vector<std::string>& call : {send, snapshot}) {
      ProgramResult r = RunAs(member, kRpc, call);
      EXPECT_EQ(r.exit_code, 0) << call[0] << " " << call[1] << ": " << r.output;
      ProgramResult refused = RunAs(outsider, kRpc, call);
      EXPECT_EQ(refused.exit_code, 1) << refused.output;
      EXPECT_NE(refused.output.find("HRESULT 0x80070005"), std::string::npos) << refused.output;
    }
    for (const fs::path& dir : {root, root / "run"}) {
      ProgramResult listed = RunAs(outsider, "/bin/ls", {dir.string()});
      EXPECT_NE(listed.exit_code, 0) << dir << ": " << listed.output;
    }
    EXPECT_EQ(RunProgram(kSc, {"stop", "QuorvaneEX"}).exit_code, 0);
  }
  fs::remove_all(above);
}

TEST_F(Gwinstall, InstallsThatCannotSucceedInstallNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--admin-group", "No Such Group"}, "No Such Group"},
      {{"--server", "localhost"}, "LocalServerName /d localhost"},
      {{"--program-directory", "/tmp/qvnx-outside"}, "not below the state root"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--organization", "First Organization", "--gateway-program", kGateway};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = RunProgram(kGwinstall, args);
    EXPECT_EQ(r.exit_code, 1) << c.says;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << c.says;
  }
  EXPECT_FALSE(fs::exists("/tmp/qvnx-outside"));
}

TEST_F(Gwinstall, HelpShowsTheDefaults) {
  ProgramResult r = RunProgram(kGwinstall, {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const std::string& want : {std::string("--server             SRV1"), std::string("--account            LocalSystem"),
                                  "--program-directory  " + (Root() / "program").string(),
                                  std::string("--address-type       PAGE on a first install; a reinstall keeps the "
                                              "installed connector's type")}) {
    EXPECT_NE(r.output.find(want), std::string::npos) << want << "\n" << r.output;
  }
}

}  // namespace
