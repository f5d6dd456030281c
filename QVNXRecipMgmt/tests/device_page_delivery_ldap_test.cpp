// A device made on the device page reaching the running connector: the contact is created as the
// new-device dialog creates it, the page fills it (a provider's SNPP entry, a PIN, Monday to Friday
// 8 to 18) and saves it; the saved texts read back with the service's readers; the connector program
// (its clock set to a Wednesday, run in a time zone chosen for the local hour) does not page it at 21:00, when the message comes
// back as not delivered (the connector's default without automatic resubmission), and pages it
// through a loopback SNPP server at noon.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>

#include "QVNXGateway/flow/local_hours.h"
#include "QVNXRecipMgmt/device_contact.h"
#include "common/device/device_address.h"
#include "common/device/device_record.h"
#include "common/devicepage/device_page.h"
#include "common/devicepage/hour_grid.h"
#include "common/devicepage/page_ids.h"
#include "common/services/service_list.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/directory/directory.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/provider_share.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace fs = std::filesystem;
namespace ids = devicepage::ids;
namespace dir = qvnx::directory;
using devicepage::HourRow;
namespace ex = qvnx::testing::exchange;
using ex::kRecipients;
using qvnx::testing::RunProgram;
using qvnx::testing::SnppTestServer;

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

// Sets the environment variable `name` (and reads the zone again, for TZ) while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) previous_ = old;
    had_ = old != nullptr;
    ::setenv(name, value.c_str(), 1);
    ::tzset();
  }
  ~ScopedVariable() {
    if (had_) {
      ::setenv(name_, previous_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
    ::tzset();
  }

 private:
  const char* name_;
  std::string previous_;
  bool had_ = false;
};

// The last Wednesday (UTC) at the time of day of `t`: its noon in any zone from -12 to +14 falls on a
// Tuesday, Wednesday or Thursday, so the device's weekday hours apply every day the test runs.
time_t WednesdayAt(time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  return t - static_cast<time_t>(((utc.tm_wday - 3 + 7) % 7) * 86400);
}

class DevicePageDelivery : public ex::ConnectorFixture {
 protected:
  void SetUp() override {
    ConnectorFixture::SetUp();
    if (HasFatalFailure()) return;
    // The provider list on the connector's share, as the Service Providers page writes it.
    ASSERT_EQ(qvnx::testing::WriteProviderList("SRV1",
                                               [this](CServiceList& services) {
                                                 ServiceProviderEntry* acme = services.AddNewEntry();
                                                 acme->Name = "Acme";
                                                 acme->DefaultMaxLength = 230;
                                                 acme->AccessList = snpp_.PlainEntry() + ":::230";
                                               }),
              0u);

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

  static std::vector<std::string> Submitted(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(RunProgram(ex::kMta, {"list", "submitted"}).output);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  // Runs the connector in `zone`, its clock starting at `now_`, until `done`, after `send` ran, then stops it.
  void RunConnector(const std::string& zone, const std::function<void()>& send, const std::function<bool()>& done) {
    ScopedVariable local("TZ", zone);
    ScopedVariable clock("QVNX_CLOCK_START", std::to_string(now_));
    ex::RunConnectorUntil(send, done);
  }

  static void Page(const std::string& subject, const char* report = "no") {
    ex::Drop(ex::PageEnvelope("Pager Ten", "pager10", subject, report));
  }

  SnppTestServer snpp_;
  const time_t now_ = WednesdayAt(std::time(nullptr));
};

TEST_F(DevicePageDelivery, TheSavedDeviceIsPagedWithinItsHoursAndHeldOutsideThem) {
  FillAndSave();
  if (HasFatalFailure()) return;

  // What the page wrote, read with the service's readers.
  std::unique_ptr<dir::DirectoryObject> contact;
  ASSERT_EQ(dir::OpenObject("LDAP://" + kDevice, contact), S_OK);
  dir::Value target;
  ASSERT_EQ(contact->Get("targetAddress", target), S_OK);
  const std::string entry = snpp_.PlainEntry() + ":::230";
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

  const time_t now = now_;
  {
    ScopedVariable evening("TZ", ZoneForLocalHour(now, 21));
    EXPECT_FALSE(local_hours::IsAllowed(now, fields.WeekdayHours, fields.WeekendHours)) << "held at 21:00";
    ScopedVariable night("TZ", ZoneForLocalHour(now, 3));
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
    ScopedVariable zone("TZ", noon);
    ASSERT_TRUE(local_hours::IsAllowed(now, fields.WeekdayHours, fields.WeekendHours));
  }
  // The connector is stopped only once the connection has ended, so the page is never cut off by the stop.
  RunConnector(noon, [] { Page("Made on the device page"); }, [this] { return snpp_.WaitForSessions(1, 0); });
  ASSERT_EQ(snpp_.Sessions().size(), 1u);
  EXPECT_EQ(snpp_.Sessions()[0][0], "PAGE 5551234");
}

}  // namespace
