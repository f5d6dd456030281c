// A device made on the device page reaching the running connector: the contact is created as the
// new-device dialog creates it, the page fills it (a provider's SNPP entry, a PIN, Monday to Friday
// 8 to 18) and saves it; the saved texts read back with the service's readers; the connector program
// (run in a time zone chosen for the local hour) does not page it at 21:00, when the message comes
// back as not delivered (the connector's default without automatic resubmission), and pages it
// through a loopback SNPP server at noon.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sstream>

#include "QVNXGateway/flow/local_hours.h"
#include "QVNXRecipMgmt/device_contact.h"
#include "common/config/connector_config.h"
#include "common/device/device_address.h"
#include "common/device/device_record.h"
#include "common/devicepage/device_page.h"
#include "common/devicepage/hour_grid.h"
#include "common/devicepage/page_ids.h"
#include "common/services/service_list.h"
#include "platform/base/files.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "tests/integration/program_runner.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace fs = std::filesystem;
namespace ids = devicepage::ids;
namespace dir = qvnx::directory;
using devicepage::HourRow;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::SnppTestServer;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kMta = QVNX_PROGRAM_QVNX_MTA;
const std::string kParameters = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters";
const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
const std::string kGroup = "/o=First Organization/ou=First Administrative Group";
const std::string kRecipients = kGroup + "/cn=Recipients/cn=";
const std::string kDevice = "CN=Pager Ten,CN=Users,DC=quorvane,DC=test";

class Boxes : public qvnx::console::Prompter {
 public:
  int Show(const std::string& caption, const std::string& text, uint32_t) override {
    shown.push_back(caption + ": " + text);
    return 1;
  }
  std::vector<std::string> shown;
};

// The TZ whose local time is `utc_now` moved to the local hour `hour` (the offset within -12..+14), or
// "" when no such zone exists.
std::string ZoneForLocalHour(time_t utc_now, int hour) {
  std::tm utc{};
  gmtime_r(&utc_now, &utc);
  for (int shift : {0, 24, -24}) {
    const int offset = hour + shift - utc.tm_hour;
    if (offset >= -12 && offset <= 14) return std::string("QVT") + (offset > 0 ? "-" : "+") + std::to_string(std::abs(offset));
  }
  return "";
}

class ScopedZone {
 public:
  explicit ScopedZone(const std::string& zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) previous_ = old;
    had_ = old != nullptr;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (had_) {
      ::setenv("TZ", previous_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string previous_;
  bool had_ = false;
};

bool LocalWeekday(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_wday != 0 && tm.tm_wday != 6;
}

class DevicePageDelivery : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    if (HasFatalFailure()) return;
    // The connector writes its progress log into its working directory.
    previous_dir_ = fs::current_path();
    fs::current_path(std::getenv("QVNX_ROOT"));
    ASSERT_EQ(RunProgram(kGateway, {"RegEXService"}).exit_code, 0);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HomeDSA", "SRV1"}, {"SiteDN", kGroup}, {"ObjectGUID", "61DF5950-E40A-11ce-A2C9-00AA0040E865"},
             {"CommonName", "QuorvaneEXSRV1"}, {"ADPath", kConnectorRdns}}) {
      RegKey params;
      ASSERT_EQ(params.Create(Hive::kLocalMachine, kParameters), 0u);
      ASSERT_EQ(params.SetString(name, value), 0u);
    }
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-in"}).exit_code, 0);
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-out"}).exit_code, 0);

    config::ConnectorConfig c = config::DefaultConnectorConfig("");
    c.ServerName = "SRV1";
    c.RetryCounter = "0";
    std::string text;
    ASSERT_EQ(config::BuildConnectorConfig(c, text), S_OK);
    std::unique_ptr<dir::DirectoryObject> connector;
    ASSERT_EQ(dir::OpenObject("LDAP://" + kConnectorRdns + ",DC=quorvane,DC=test", connector), S_OK);
    ASSERT_EQ(connector->PutEx(dir::PropertyOp::kUpdate, "delivEITs", {dir::Value::Octets(text)}), S_OK);
    ASSERT_EQ(connector->SetInfo(), S_OK);

    // The provider list on the connector's share, as the Service Providers page writes it.
    fs::create_directories(fs::path(std::getenv("QVNX_ROOT")) / "shares" / "srv1" / "QuorvaneEX");
    CServiceList services;
    services.SetServer("SRV1");
    ServiceProviderEntry* acme = services.AddNewEntry();
    acme->Name = "Acme";
    acme->DefaultMaxLength = 230;
    acme->AccessList = "SNPP:127.0.0.1:" + std::to_string(snpp_.port()) + ":0:0:::230";
    ASSERT_EQ(services.WriteServiceFile(), 0u);

    // The contact as the new-device dialog creates it.
    std::unique_ptr<dir::DirectoryObject> users;
    ASSERT_EQ(dir::OpenObject("LDAP://CN=Users,DC=quorvane,DC=test", users), S_OK);
    ASSERT_EQ(users->CreateDSObject("CN=Pager Ten",
                                    qvnxrecipmgmt::DeviceContactAttributes("Pager Ten", "pager10", "PAGE",
                                                                           kRecipients + "pager10"),
                                    nullptr),
              S_OK);
  }

  // Opens the page on the new contact, fills and applies it.
  void FillAndSave() {
    Boxes boxes;
    qvnx::console::Prompter* previous = qvnx::console::SetPrompter(&boxes);
    {
      devicepage::CProp page("LDAP://" + kDevice, 0,
                             devicepage::PageOwner{"QVNXRecipData", "Quorvane/ex Text Messaging Device Management", nullptr});
      page.OnInitDialog();
      auto& c = page.controls();
      const auto& items = c.Get(ids::kService).items;
      ASSERT_EQ(items, (std::vector<std::string>{"<None>", "Acme"}));
      c.Select(ids::kService, 1);
      page.OnSelchangeService();
      c.SetText(ids::kPins[0], "5551234");
      page.OnWeekdays();  // all on: off
      ASSERT_TRUE(devicepage::PressHourCell(c, devicepage::HourCellId(HourRow::kWeekdays, 8)));
      for (int h = 9; h < 18; ++h) devicepage::DragOverHourCell(c, devicepage::HourCellId(HourRow::kWeekdays, h), true);
      page.OnWeekends();  // all on: off
      ASSERT_TRUE(page.OnKillActive());
      ASSERT_TRUE(page.OnApply());
      page.OnOK();
    }
    qvnx::console::SetPrompter(previous);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
  }

  static std::string Events() {
    std::string text;
    qvnx::base::ReadWholeFile(fs::path(std::getenv("QVNX_ROOT")) / "eventlog" / "Application.log", text);
    return text;
  }
  static size_t Started() {
    std::istringstream lines(Events());
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find("\t1034\t") != std::string::npos;
    return n;
  }

  static std::vector<std::string> Submitted(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(RunProgram(kMta, {"list", "submitted"}).output);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  // Runs the connector in `zone` until `done`, after `send` ran, then stops it.
  void RunConnector(const std::string& zone, const std::function<void()>& send, const std::function<bool()>& done) {
    ScopedZone local(zone);
    qvnx::testing::StartDelay delay("0");
    const size_t startsBefore = Started();
    BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneEX"});
    ASSERT_TRUE(gateway.started());
    ASSERT_TRUE(WaitUntil(30000, [&] { return Started() > startsBefore; })) << Events();
    send();
    EXPECT_TRUE(WaitUntil(60000, done)) << Events();
    gateway.Signal(SIGINT);
    ProgramResult stopped;
    ASSERT_TRUE(gateway.Wait(90000, stopped));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  }

  static void Page(const std::string& subject, const char* report = "no") {
    const fs::path file = fs::path(std::getenv("QVNX_ROOT")) / "envelope.txt";
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(
        file, "[envelope]\nsender = Alice Admin <EX:" + kRecipients + "alice>\nreport = " + report + "\n"
              "[recipient]\nname = Pager Ten\naddress = EX:" + kRecipients + "pager10\nPR_RESPONSIBILITY = yes\n"
              "[content]\nsubject = " + subject + "\nbody = " + subject + "\n"
              "sender = Alice Admin <EX:" + kRecipients + "alice>\n"));
    ProgramResult r = RunProgram(kMta, {"drop", file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  void TearDown() override {
    if (!previous_dir_.empty()) fs::current_path(previous_dir_);
    SlapdFixture::TearDown();
  }

  fs::path previous_dir_;
  SnppTestServer snpp_;
};

TEST_F(DevicePageDelivery, TheSavedDeviceIsPagedWithinItsHoursAndHeldOutsideThem) {
  FillAndSave();
  if (HasFatalFailure()) return;

  // What the page wrote, read with the service's readers.
  std::unique_ptr<dir::DirectoryObject> contact;
  ASSERT_EQ(dir::OpenObject("LDAP://" + kDevice, contact), S_OK);
  dir::Value target;
  ASSERT_EQ(contact->Get("targetAddress", target), S_OK);
  const std::string entry = "SNPP:127.0.0.1:" + std::to_string(snpp_.port()) + ":0:0:::230";
  EXPECT_EQ(target.text, "PAGE:A/" + entry + "/5551234///230/0/0/3ff00/0");
  std::vector<dir::Value> proxies;
  ASSERT_EQ(contact->GetEx("proxyAddresses", proxies), S_OK);
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(proxies[0].text, target.text);
  std::vector<dir::Value> data;
  ASSERT_EQ(contact->GetEx("extensionData", data), S_OK);
  ASSERT_EQ(data.size(), 1u);
  device::DeviceRecord rec;
  ASSERT_EQ(device::DecodeDeviceRecord(data[0].text, rec), 1);
  EXPECT_EQ(rec.Service, "Acme");
  EXPECT_EQ(rec.AccessList, entry);
  EXPECT_EQ(rec.WeekdayHours, 0x3ff00u);
  EXPECT_EQ(rec.WeekendHours, 0u);

  device::DeviceCallFields call;
  device::DevicePageFields fields;
  ASSERT_EQ(device::ParseDeviceAddress(target.text.substr(5), call, fields, device::CurrentPinScrambleTable()),
            device::AddressStatus::kValid);
  EXPECT_EQ(fields.PinList, "5551234");
  EXPECT_EQ(call.Address, entry);

  const time_t now = std::time(nullptr);
  {
    ScopedZone evening(ZoneForLocalHour(now, 21));
    EXPECT_FALSE(local_hours::IsAllowed(now, fields.WeekdayHours, fields.WeekendHours)) << "held at 21:00";
    ScopedZone night(ZoneForLocalHour(now, 3));
    EXPECT_FALSE(local_hours::IsAllowed(now, fields.WeekdayHours, fields.WeekendHours)) << "held at 3:00";
  }

  // Where it is 21:00 now the connector does not page the device: the message comes back as not
  // delivered, and the SNPP server sees no connection.
  RunConnector(ZoneForLocalHour(now, 21), [] { Page("Too late", "yes"); },
               [] { return !Submitted("REPORT.IPM.NOTE.NDR").empty(); });
  EXPECT_TRUE(snpp_.Sessions().empty());

  // Where it is noon now, the connector pages the device.
  const std::string noon = ZoneForLocalHour(now, 12);
  {
    ScopedZone zone(noon);
    if (!LocalWeekday(now)) GTEST_SKIP() << "no zone puts today's noon on a weekday";
    ASSERT_TRUE(local_hours::IsAllowed(now, fields.WeekdayHours, fields.WeekendHours));
  }
  RunConnector(noon, [] { Page("Made on the device page"); }, [this] { return !snpp_.Sessions().empty(); });
  ASSERT_EQ(snpp_.Sessions().size(), 1u);
  EXPECT_EQ(snpp_.Sessions()[0][0], "PAGE 5551234");
}

}  // namespace
