// The installer gwinstall without a display on a fresh root against a private slapd that holds the test
// organisation: it installs the service, the connector object, the address template and the share; the
// service then starts the connector in Exchange mode; a reinstall stops it and keeps the edited
// configuration and address space; the uninstall removes what the install made and leaves the
// directory as it was.

#include <gtest/gtest.h>
#include <signal.h>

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
#include "tests/support/program_runner.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kGwinstall = QVNX_PROGRAM_GWINSTALL;
const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kSc = QVNX_PROGRAM_QVNX_SC;
const std::string kMta = QVNX_PROGRAM_QVNX_MTA;
const std::string kExchange = "CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test";
const std::string kAdminGroup = "CN=First Administrative Group,CN=Administrative Groups,CN=First Organization," + kExchange;
const std::string kConnector =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups," + kAdminGroup;
const std::string kTemplate = "CN=PAGE,CN=409,CN=Address-Templates,CN=Addressing,CN=First Organization," + kExchange;

fs::path Root() { return fs::path(std::getenv("QVNX_ROOT")); }

std::string ReadText(const fs::path& file) {
  std::string text;
  qvnx::base::ReadWholeFile(file, text);
  return text;
}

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
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-in"}).exit_code, 0);
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-out"}).exit_code, 0);
    templates_ = Root() / "templates";
    fs::create_directories(templates_);
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(templates_ / "PageADT.oel", std::string("syntax\0bytes", 12)));
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(templates_ / "PageADT.blt", "table"));
  }

  // Every entry of the directory with its user attributes, entries sorted.
  std::string Dump() {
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
    for (const std::string& e : entries) all += e + "\n";
    return all;
  }

  ProgramResult Install() {
    return RunProgram(kGwinstall, {"--headless", "--organization", "First Organization", "--admin-group",
                                   "First Administrative Group", "--routing-group", "First Routing Group", "--server",
                                   "SRV1", "--gateway-program", kGateway, "--templates", templates_.string()});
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
};

TEST_F(Gwinstall, InstallsRunsReinstallsAndUninstalls) {
  const std::string before = Dump();
  ProgramResult install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;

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

  // The service runs the connector in Exchange mode against this directory and store.
  {
    StartDelay delay("0");
    ProgramResult start = RunProgram(kSc, {"start", "QuorvaneEX"});
    ASSERT_EQ(start.exit_code, 0) << start.output;
    const fs::path events = Root() / "eventlog" / "Application.log";
    EXPECT_TRUE(WaitUntil(60000, [&] { return ReadText(events).find("\t1034\t") != std::string::npos; }))
        << ReadText(events) << ReadText(Root() / "run" / "QuorvaneEX.out");
  }
  qvnx::service::ServiceStatus status;
  int32_t pid = 0;
  ASSERT_EQ(qvnx::service::QueryServiceStatus("QuorvaneEX", status, &pid), 0u);
  ASSERT_EQ(status.current_state, qvnx::service::SERVICE_RUNNING);
  ASSERT_GT(pid, 0);

  // The administrator edits the connector; a reinstall keeps the edits.
  config::ConnectorConfig edited = config::DefaultConnectorConfig("/elsewhere");
  edited.ServerName = "SRV1";
  edited.RetryCounter = "3";
  std::string edited_text;
  ASSERT_EQ(config::BuildConnectorConfig(edited, edited_text), S_OK);
  {
    std::unique_ptr<dir::DirectoryObject> object;
    ASSERT_EQ(dir::OpenObject("LDAP://" + kConnector, object), S_OK);
    ASSERT_EQ(object->PutEx(dir::PropertyOp::kUpdate, "delivEITs", {dir::Value::Octets(edited_text)}), S_OK);
    ASSERT_EQ(object->PutEx(dir::PropertyOp::kUpdate, "routingList",
                            {dir::Value::String("Local:PAGE:555*;2"), dir::Value::String("PAGE:*;7")}),
              S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }
  // The reinstall stops the running connector before it replaces the service.
  install = Install();
  ASSERT_EQ(install.exit_code, 0) << install.output;
  EXPECT_TRUE(WaitUntil(5000, [&] { return ::kill(pid, 0) != 0; })) << "the connector process ended";
  eits = Values(kConnector, "delivEITs");
  ASSERT_EQ(eits.size(), 1u);
  EXPECT_EQ(eits[0].text, edited_text);
  routing = Values(kConnector, "routingList");
  ASSERT_EQ(routing.size(), 2u);
  EXPECT_EQ(routing[0].text, "Local:PAGE:555*;2");
  EXPECT_EQ(routing[1].text, "PAGE:*;7");
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(Root() / "program" / "MessageID.dat", "17"));
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(Root() / "program" / "progress.log", "x"));

  // Uninstall: other servers yes, remove the address type yes, sure yes (the devices stay).
  ProgramResult uninstall = RunProgram(kGwinstall, {"--uninstall", "--headless", "--answers", "yes,yes,yes"});
  ASSERT_EQ(uninstall.exit_code, 0) << uninstall.output;
  EXPECT_NE(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0) << "the service entry is gone";
  EXPECT_FALSE(Exists(kConnector));
  EXPECT_FALSE(Exists(kTemplate));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "shares" / "SRV1" / "QuorvaneEX")));
  EXPECT_FALSE(fs::exists(Root() / "program" / "MessageID.dat"));
  EXPECT_FALSE(fs::exists(Root() / "program" / "progress.log"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "program" / "qvnxgateway")));
  EXPECT_EQ(Dump(), before);
}

TEST_F(Gwinstall, NamesNotInTheDirectoryInstallNothing) {
  ProgramResult r = RunProgram(kGwinstall, {"--headless", "--organization", "First Organization", "--admin-group",
                                            "No Such Group", "--gateway-program", kGateway});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("No Such Group"), std::string::npos) << r.output;
  EXPECT_NE(RunProgram(kSc, {"qc", "QuorvaneEX"}).exit_code, 0);
}

}  // namespace
