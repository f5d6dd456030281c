// The daily export as the running Exchange-mode service does it: the main worker hands the dispatcher
// the export and its time from the connector object, and the dispatcher's pass runs it with the
// connector's own address type.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QVNXGateway/gateway/tests/gateway_run.h"
#include "common/config/connector_config.h"
#include "common/config/export_time.h"
#include "common/csv/device_list_csv.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace fs = std::filesystem;
using qvnx::directory::Value;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;

const std::string kConnectorDn =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,"
    "DC=quorvane,DC=test";

class DailyExportRunTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    SetProgramPath("QuorvaneEX");
    RegKey params;
    ASSERT_EQ(params.Create(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters"), 0u);
    ASSERT_EQ(params.SetString("HomeDSA", "SRV1"), 0u);
    ASSERT_EQ(params.SetString("SiteDN", "/o=First Organization/ou=First Administrative Group"), 0u);
    ASSERT_EQ(params.SetString("ADPath", kConnectorDn.substr(0, kConnectorDn.find(",DC="))), 0u);
  }

  // The connector's configuration with the daily export an hour from now (the service's clock runs
  // 1000 times faster: about 3.6 s, well after the configuration is loaded) and the address type SMS,
  // whose one seeded contact gets a device record.
  void SetConnector() {
    config::ConnectorConfig c = config::DefaultConnectorConfig(qvnx::base::ProgramDirectory().string());
    const time_t soon = std::time(nullptr) + 3600;
    struct tm at {};
    localtime_r(&soon, &at);
    c.AutoExportTime = config::MakeAutoExportTime(at.tm_hour, at.tm_min);
    std::string text;
    ASSERT_EQ(config::BuildConnectorConfig(c, text), S_OK);
    Replace(kConnectorDn, "delivEITs", {Value::Octets(text)});
    Replace(kConnectorDn, "routingList", {Value::String("SMS:*;1")});
    Replace("CN=SMS Three,CN=Users,DC=quorvane,DC=test", "extensionData",
            {Value::Octets("QVNXRD:5550000/SMTP:%p@sms.example:160/0///160////Alphanumeric/Text Co/0//ffffff/"
                           "ffffff/0/0/")});
  }

  static void Replace(const std::string& dn, const std::string& attribute, const std::vector<Value>& values) {
    std::unique_ptr<qvnx::directory::DirectoryObject> object;
    ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + dn, object), S_OK);
    ASSERT_EQ(object->PutEx(qvnx::directory::PropertyOp::kUpdate, attribute, values), S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }
};

TEST_F(DailyExportRunTest, TheRunningServiceExportsTheConnectorsDevicesWhenDue) {
  SetConnector();
  const fs::path file = qvnx::base::ProgramDirectory() / "AutoExport.csv";
  GatewayRun run;
  ExchangeLink link;
  link.logon = [] { return S_OK; };
  SetExchangeLink(WithNoOpMembers(link));
  run.Start("QuorvaneEX");
  ASSERT_TRUE(run.WaitForEvent(1034));
  std::string text;
  for (int i = 0; i < 6000 && !qvnx::base::ReadWholeFile(file, text); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.Stop();

  std::vector<std::string> lines = csv::SplitCsvLines(text);
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_EQ(lines[0], csv::DeviceListCsvHeader());
  EXPECT_TRUE(lines[1].starts_with("\"CN=Users,DC=quorvane,DC=test\",")) << lines[1];
  EXPECT_NE(lines[1].find(",\"SMS Three\",\"sms3\",Alphanumeric,No,\"Text Co\","), std::string::npos) << lines[1];
  EXPECT_TRUE(run.Errors().empty());
}

}  // namespace
