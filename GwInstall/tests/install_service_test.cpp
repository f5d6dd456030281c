/*
 * Runs InstallService and RemoveService and reads back what they leave in the service
 * configuration, the directory and the program directory. The first two tests check the text
 * builders alone; the others use a fixture that starts without a connector object. Settings travel
 * from a removal to the next install through SavedSettings, which outlives a single call. Answers
 * are queued in boxes_.answers before a call, and boxes_.boxes then shows which boxes came up.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GwInstall/gateway_object.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/tests/setup_fixture.h"
#include "common/config/connector_config.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

namespace gwinstall::testing {
namespace {

namespace fs = std::filesystem;

TEST(AddressSpaceEntry, IsRewrittenForTheNewTypeKeepingAddressCostAndLocalMark) {
  struct Case {
    std::string entry, want;
  };
  // An entry has the form type:address;cost, with an optional "Local:" in front. Without a
  // semicolon or without a type, the whole rest falls back to "*;1", so "PAGE:123" loses its
  // address. An empty address becomes "*" and an empty cost 1. The cost is read from its leading
  // digits: "007abc" gives 7 and "x" gives 0. The address ends at the first semicolon, so in
  // "Local:X:a;b;4" the cost text is "b;4", which gives 0.
  const Case cases[] = {
      {"Local:PAGE:555*;2", "Local:SMS:555*;2"},
      {"PAGE:123", "SMS:*;1"},
      {"PAGE:*;1", "SMS:*;1"},
      {"PAGE:;5", "SMS:*;5"},
      {"PAGE:12;", "SMS:12;1"},
      {"PAGE:12;x", "SMS:12;0"},
      {"PAGE:12;007abc", "SMS:12;7"},
      {":abc;3", "SMS:*;1"},
      {"nocolon", "SMS:*;1"},
      {"Local:", "SMS:*;1"},  // too short for the mark: "Local" is the type
      {"Local:X:a;b;4", "Local:SMS:a;0"},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteAddressSpaceEntry(c.entry, "SMS"), c.want) << c.entry;
}

TEST(DefaultConnectorConfig, HasThirtyNineLinesWithTheServerAndTheProgramDirectory) {
  const std::string text = BuildDefaultConnectorConfig("SRV9", "/opt/q/program");
  std::vector<std::string> lines;
  // GetNextConfigLine takes each line off the front of rest, so the loop works on a copy and text
  // stays whole.
  std::string rest = text, line;
  while (config::GetNextConfigLine(rest, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_TRUE(rest.empty()) << "every line ends with CR LF";
  // The numbers count from 0, so 38 is the last of the 39 lines. Only selected lines are listed;
  // the program directory has to appear in three of them.
  const std::pair<int, std::string> expected[] = {
      {0, "10.0"}, {1, "SRV9"}, {4, "5"}, {7, "5"}, {13, "1"}, {17, "/opt/q/program"}, {22, "100"},
      {23, "From %f Sub:%s Msg:%m"}, {25, ""}, {28, "/opt/q/program"}, {30, "1"}, {35, "10"},
      {36, "%H:%M%P-%h:%m%p - %s"}, {38, "/opt/q/program"}};
  for (const auto& [n, want] : expected) EXPECT_EQ(lines[n], want) << "line " << n;
}

class InstallServiceTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Cleared before and after each test, since settings left by a removal would otherwise be
    // written by the install of a later test in the same process.
    SavedSettings() = {};
    // Placed below the state root, where the installer puts the program directory.
    program_ = (qvnx::base::RootDirectory() / "program").string();
    fs::create_directories(program_);
    // A fresh organisation: the seed's connector object goes.
    std::unique_ptr<qvnx::directory::DirectoryObject> connections;
    ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + kConnectionsDn, connections), S_OK);
    // Without this deletion, a test that expects no connector object after an abort would find the
    // seeded one.
    ASSERT_EQ(connections->DeleteDSObject("CN=QuorvaneEXSRV1"), S_OK);
  }
  void TearDown() override {
    SavedSettings() = {};
    SetupTest::TearDown();
  }
  // The defaults describe the plain successful install; a test passes only the type or the account
  // that it varies.
  int Install(const char* type = "PAGE", const char* account = "LocalSystem") {
    return InstallService("SRV1", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str(), program_.c_str(), account,
                          "secret", type);
  }
  std::string Connector() { return "CN=QuorvaneEXSRV1," + kConnectionsDn; }
  // Keeps the order in which the directory returns the values, which the tests compare as well.
  std::vector<std::string> Routing() {
    std::vector<std::string> out;
    for (const auto& v : Values(Connector(), "routingList")) out.push_back(v.text);
    return out;
  }

  std::string program_;
};

TEST_F(InstallServiceTest, AFirstInstallWritesTheServiceAndTheDefaultConnector) {
  ASSERT_EQ(Install(), 1);
  EXPECT_TRUE(boxes_.boxes.empty());
  qvnx::service::ServiceConfig service;
  ASSERT_EQ(qvnx::service::QueryServiceConfig("QuorvaneEX", service), 0u);
  // The stored path is enclosed in quotation marks, so that a directory with spaces in its name
  // stays one program path.
  EXPECT_EQ(service.binary_path, "\"" + program_ + "/qvnxgateway\"");
  EXPECT_EQ(service.start_type, qvnx::service::SERVICE_AUTO_START);
  EXPECT_EQ(service.service_start_name, "LocalSystem");
  EXPECT_EQ(service.dependencies, (std::vector<std::string>{"msexchangesa", "msexchangeis", "msexchangemta"}));

  // With no saved settings the connector gets the default text, and its routing list a single
  // entry for the chosen type with any address at cost 1.
  EXPECT_EQ(Values(Connector(), "delivEITs").at(0).text, BuildDefaultConnectorConfig("SRV1", program_));
  EXPECT_EQ(Routing(), std::vector<std::string>{"PAGE:*;1"});
  const std::pair<const char*, std::string> attributes[] = {
      {"homeMTA", "CN=Microsoft MTA,CN=SRV1,CN=Servers," + kAdminGroupDn},
      {"homeMDB", "CN=Mailbox Store (SRV1),CN=First Storage Group,CN=InformationStore,CN=SRV1,CN=Servers," + kAdminGroupDn},
      {"computerName", "SRV1"},
      {"adminDisplayName", "Quorvane/ex Text Messaging Connector (SRV1)"},
      {"legacyExchangeDN", "/o=First Organization/ou=First Administrative Group/cn=Configuration/cn=Connections/cn=QuorvaneEXSRV1"},
      {"delivExtContTypes", std::string("\x2A\x86\x48\x86\xF7\x14\x05\x01", 8)},
  };
  for (const auto& [name, want] : attributes) EXPECT_EQ(Values(Connector(), name).at(0).text, want) << name;
  EXPECT_EQ(Values(Connector(), "heuristics").at(0).number, 16777216);
  EXPECT_EQ(Values(Connector(), "deliveryMechanism").at(0).number, 2);
}

TEST_F(InstallServiceTest, AConfiguredUnitDirectoryGetsTheSystemdUnit) {
  const fs::path units = root_.path() / "units";
  fs::create_directories(units);
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Service"), 0u);
  // Has to be set before Install, which writes the unit file into this directory; RemoveService is
  // expected to find the same directory and delete the file again.
  ASSERT_EQ(key.SetString("UnitDirectory", units.string()), 0u);
  ASSERT_EQ(Install(), 1);
  std::string unit;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(units / "QuorvaneEX.service", unit));
  EXPECT_NE(unit.find("ExecStart=\"" + program_ + "/qvnxgateway\""), std::string::npos) << unit;
  ASSERT_EQ(RemoveService("SRV1", "QuorvaneEX", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str()), 1);
  EXPECT_FALSE(fs::exists(units / "QuorvaneEX.service"));
}

TEST_F(InstallServiceTest, RemoveThenInstallCarriesTheSettingsOverForAnotherType) {
  ASSERT_EQ(Install(), 1);
  // Five lines only, where the default text has 39, so that a rebuilt or filled-up text would
  // differ from this one after the second install.
  const std::string nine = "9.0\r\nSRV1\r\n\r\n\r\n3\r\n";
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + Connector(), object), S_OK);
  ASSERT_EQ(object->PutEx(qvnx::directory::PropertyOp::kUpdate, "delivEITs", {qvnx::directory::Value::Octets(nine)}), S_OK);
  ASSERT_EQ(object->PutEx(qvnx::directory::PropertyOp::kUpdate, "routingList",
                          {qvnx::directory::Value::String("Local:PAGE:555*;2"), qvnx::directory::Value::String("PAGE:123")}),
            S_OK);
  // Writes both changes to the directory, from which RemoveService takes the settings before it
  // deletes the object.
  ASSERT_EQ(object->SetInfo(), S_OK);

  ASSERT_EQ(RemoveService("SRV1", "QuorvaneEX", kOrg.c_str(), kAdminGroup.c_str(), kRoutingGroup.c_str()), 1);
  EXPECT_FALSE(Exists(Connector()));
  qvnx::service::ServiceConfig service;
  EXPECT_EQ(qvnx::service::QueryServiceConfig("QuorvaneEX", service), ERROR_SERVICE_DOES_NOT_EXIST);

  // A different type than at the first install, so the routing entries have to be rewritten while
  // the configuration text stays as it was.
  ASSERT_EQ(Install("SMS"), 1);
  EXPECT_EQ(Values(Connector(), "delivEITs").at(0).text, nine) << "a 9.0 text is written unchanged";
  // The first entry keeps its local mark, address and cost. The second had no cost, "PAGE:123",
  // and therefore becomes "*;1".
  EXPECT_EQ(Routing(), (std::vector<std::string>{"Local:SMS:555*;2", "SMS:*;1"}));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(InstallServiceTest, AnExistingServiceIsKeptWithOneNoticeAndTheObjectIsReplaced) {
  ASSERT_EQ(Install(), 1);
  // The second install meets the service of the first. That is no failure: it gives a notice with
  // an OK button only, so no answer is queued and the result is still 1.
  ASSERT_EQ(Install(), 1);
  ExpectOneBox("Setup Warning", MB_OK | MB_ICONINFORMATION,
               "The QuorvaneEX service already exists on server SRV1.  Setup will continue to install the connector, "
               "overwriting the currently installed service with the version included with this setup.");
  EXPECT_TRUE(Exists(Connector()));
}

TEST_F(InstallServiceTest, AnUnknownAccountAsksAndAbortInstallsNothing) {
  // The account is refused while the service is being installed. Abort ends the install there, so
  // the connector object checked at the end must not exist.
  boxes_.answers = {IDABORT};
  EXPECT_EQ(Install("PAGE", "no-such-user-here"), 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text,
            "Unable to install the service for the connector.  The service account and/or password you entered is invalid.");
  EXPECT_EQ(boxes_.boxes[0].style, MB_ABORTRETRYIGNORE | MB_ICONERROR);
  EXPECT_FALSE(Exists(Connector()));
}

TEST_F(InstallServiceTest, AbortAfterAFailedObjectCreationDeletesTheFileOutOnly) {
  // Two files in the program directory show the extent of the cleanup after Abort: OUT has to go,
  // and the other file has to stay.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(fs::path(program_) / "OUT", "x"));
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(fs::path(program_) / "keep.txt", "x"));
  // Set only now, because SetUp itself deletes an object from the directory. The creation of the
  // connector object then fails with 80070005, access denied.
  directory_->SetReadOnly(true);
  boxes_.answers = {IDABORT};
  EXPECT_EQ(Install(), 0);
  ExpectOneBox("Setup Warning", MB_ABORTRETRYIGNORE | MB_ICONINFORMATION,
               "Unable to install the service for the connector.  The gateway object could not be installed.  Error "
               "code 80070005 was received.");
  EXPECT_FALSE(fs::exists(fs::path(program_) / "OUT"));
  EXPECT_TRUE(fs::exists(fs::path(program_) / "keep.txt"));
  qvnx::service::ServiceConfig service;
  // The service is installed before the object is created, and Abort does not take it back.
  EXPECT_EQ(qvnx::service::QueryServiceConfig("QuorvaneEX", service), 0u) << "the service stays";
}

TEST_F(InstallServiceTest, IgnoringAFailedObjectCreationStillReturnsOne) {
  directory_->SetReadOnly(true);
  // Ignore counts as going on, so the result is 1 although no object was created. A single box
  // shows that the creation was not tried again.
  boxes_.answers = {IDIGNORE};
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
}

TEST_F(InstallServiceTest, AServerWithAStorageGroupStoreGetsThatStore) {
  const std::string group = "CN=Second Group,CN=InformationStore,CN=SRV1,CN=Servers," + kAdminGroupDn;
  using qvnx::directory::Value;
  // The added storage group has no store in it, so it cannot supply one for homeMDB.
  ASSERT_EQ(directory_->AddEntry(group, {{"objectClass", {Value::String("msExchStorageGroup")}},
                                          {"cn", {Value::String("Second Group")}}}),
            S_OK);
  ASSERT_EQ(Install(), 1);
  const std::string mdb = Values(Connector(), "homeMDB").at(0).text;
  // Compares only the storage group and the server; the name of the store in front of them is left
  // open.
  EXPECT_NE(mdb.find("CN=First Storage Group,CN=InformationStore,CN=SRV1"), std::string::npos) << mdb;
}

}  // namespace
}  // namespace gwinstall::testing
