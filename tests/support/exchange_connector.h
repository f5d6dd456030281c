#pragma once
// The Exchange connector program ("QuorvaneEX" in console mode) set up against the private slapd of a
// SlapdFixture: the service registered, the parameters its installation writes, the transfer agent's
// queues, and the connector's configuration on its directory object. The fixture runs the programs in
// the private root (the connector writes its progress log into its working directory).
//
// Header-only: the test program that includes it names the programs with QVNX_PROGRAM_QVNXGATEWAY and
// QVNX_PROGRAM_QVNX_MTA and links the test support library.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/config/connector_config.h"
#include "platform/base/files.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "tests/support/program_runner.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/text_lines.h"

namespace qvnx::testing::exchange {

inline const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
inline const std::string kMta = QVNX_PROGRAM_QVNX_MTA;
inline const std::string kParameters = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters";
inline const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
inline const std::string kGroup = "/o=First Organization/ou=First Administrative Group";
inline const std::string kRecipients = kGroup + "/cn=Recipients/cn=";

inline std::filesystem::path Root() { return std::getenv("QVNX_ROOT"); }

inline void SetParameter(const std::string& name, const std::string& value) {
  registry::RegKey params;
  ASSERT_EQ(params.Create(registry::Hive::kLocalMachine, kParameters), 0u);
  ASSERT_EQ(params.SetString(name, value), 0u);
}

inline void DeleteParameter(const std::string& name) {
  registry::RegKey params;
  ASSERT_EQ(params.Open(registry::Hive::kLocalMachine, kParameters), 0u);
  EXPECT_EQ(params.DeleteValue(name), 0u);
}

// What the installation writes, and the gateway store of the transfer agent.
inline void Install() {
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"HomeDSA", "SRV1"},
           {"SiteDN", kGroup},
           {"ObjectGUID", "61DF5950-E40A-11ce-A2C9-00AA0040E865"},
           {"CommonName", "QuorvaneEXSRV1"},
           {"ADPath", kConnectorRdns}}) {
    SetParameter(name, value);
  }
  ASSERT_EQ(RunProgram(kMta, {"list", "mts-in"}).exit_code, 0);
  ASSERT_EQ(RunProgram(kMta, {"list", "mts-out"}).exit_code, 0);
}

// One try per page on server SRV1.
inline config::ConnectorConfig OneTryConfiguration() {
  config::ConnectorConfig c = config::DefaultConnectorConfig("");
  c.ServerName = "SRV1";
  c.RetryCounter = "0";
  return c;
}

// Stores `c` on the connector's directory object, where the connector reads it at start.
inline void StoreConfiguration(const config::ConnectorConfig& c) {
  std::string text;
  ASSERT_EQ(config::BuildConnectorConfig(c, text), S_OK);
  std::unique_ptr<directory::DirectoryObject> object;
  ASSERT_EQ(directory::OpenObject("LDAP://" + kConnectorRdns + "," + kTestDomainDn, object), S_OK);
  ASSERT_EQ(object->PutEx(directory::PropertyOp::kUpdate, "delivEITs", {directory::Value::Octets(text)}), S_OK);
  ASSERT_EQ(object->SetInfo(), S_OK);
}

inline std::filesystem::path EventLogFile() { return Root() / "eventlog" / "Application.log"; }

inline std::string EventLog() { return ReadText(EventLogFile()); }

// How many times the connector has logged its start (event 1034).
inline size_t StartCount() {
  std::istringstream lines(EventLog());
  size_t n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find("\t1034\t") != std::string::npos;
  return n;
}

// Drops an envelope described by `description` (the text qvnx-mta reads) into MTS-OUT; its output.
inline std::string Drop(const std::string& description) {
  const std::filesystem::path file = Root() / "envelope.txt";
  EXPECT_TRUE(base::WriteFileAtomic(file, description));
  ProgramResult r = RunProgram(kMta, {"drop", file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  return r.output;
}

// A page from Alice Admin to the device contact with alias `alias` (subject and body `subject`).
inline std::string PageEnvelope(const std::string& name, const std::string& alias, const std::string& subject,
                                const std::string& report = "no") {
  const std::string sender = "sender = Alice Admin <EX:" + kRecipients + "alice>\n";
  return "[envelope]\n" + sender + "report = " + report + "\n[recipient]\nname = " + name + "\naddress = EX:" +
         kRecipients + alias + "\nPR_RESPONSIBILITY = yes\n[content]\nsubject = " + subject + "\nbody = " + subject +
         "\n" + sender;
}

// The LDIF of a device contact under CN=Users: `name`, alias `alias`, the device address `device` (of
// type PAGE) as its target and proxy address, and its legacyExchangeDN under the recipients.
inline std::string DeviceContactLdif(const std::string& name, const std::string& alias, const std::string& device) {
  return "dn: CN=" + name + ",CN=Users,DC=quorvane,DC=test\nobjectClass: contact\ncn: " + name +
         "\ndisplayName: " + name + "\nmailNickname: " + alias + "\ntargetAddress: PAGE:" + device +
         "\nproxyAddresses: PAGE:" + device + "\nlegacyExchangeDN: " + kRecipients + alias + "\n\n";
}

// Runs the connector (no start delay) until `done` (waiting up to `timeout_ms`), after `send` ran once it
// had started; then stops it with Ctrl-C and expects a clean end.
inline void RunConnectorUntil(const std::function<void()>& send, const std::function<bool()>& done,
                              int timeout_ms = 60000) {
  StartDelay delay("0");
  const size_t startsBefore = StartCount();
  BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneEX"});
  ASSERT_TRUE(gateway.started());
  ASSERT_TRUE(WaitUntil(30000, [&] { return StartCount() > startsBefore; })) << EventLog();
  send();
  EXPECT_TRUE(WaitUntil(timeout_ms, done)) << EventLog();
  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(90000, stopped));
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
}

// A slapd, the connector registered and installed in the private root, which is also the working
// directory for the test's life; the configuration is Configuration()'s.
class ConnectorFixture : public SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    if (HasFatalFailure()) return;
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(Root());
    ASSERT_EQ(RunProgram(kGateway, {"RegEXService"}).exit_code, 0);
    Install();
    if (HasFatalFailure()) return;
    StoreConfiguration(Configuration());
  }
  void TearDown() override {
    if (!previous_dir_.empty()) std::filesystem::current_path(previous_dir_);
    SlapdFixture::TearDown();
  }
  virtual config::ConnectorConfig Configuration() const { return OneTryConfiguration(); }

 private:
  std::filesystem::path previous_dir_;
};

}  // namespace qvnx::testing::exchange
