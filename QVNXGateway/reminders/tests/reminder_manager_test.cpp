// The manager's life: its threads start with it and end with it, a scan replaces the person list (an
// empty one when reminders are off), only one scan runs at a time, and a stop waits for a running scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

class ReminderManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDebugMask(kTraceReminders); }
  void TearDown() override { SetDebugMask(0); }

  std::vector<std::string> Traces() {
    std::vector<std::string> texts;
    for (const auto& record : events_.WithId(1001)) texts.push_back(record.strings.empty() ? "" : record.strings[0]);
    return texts;
  }
  static long IndexOf(const std::vector<std::string>& texts, const std::string& text) {
    auto at = std::find(texts.begin(), texts.end(), text);
    return at == texts.end() ? -1 : static_cast<long>(at - texts.begin());
  }

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  reminder_test::SeededDirectory directory_;
};

TEST_F(ReminderManagerTest, AScanReplacesThePersonListAndFindsNobodyWhenOff) {
  ReminderManager manager{ReminderFlow{}, ReminderManager::Options{false}};
  manager.ScanAD();
  EXPECT_EQ(manager.PersonCount(), 0u) << "off until the main worker's settings";

  ReminderManagerSettings on = reminder_test::TestSettings(443);
  manager.SetSettings(on);
  manager.ScanAD();
  ASSERT_EQ(manager.PersonCount(), 1u);
  manager.VisitPersons([](ReminderPerson& person) {
    EXPECT_EQ(person.DisplayName, "Pager One");
    EXPECT_EQ(person.MailboxAlias, "alice");
    EXPECT_EQ(person.MailboxServer, "SRV1");
    EXPECT_EQ(person.RescanMinutes, 10);
  });

  on.Interval = 0;  // an interval below one minute would read every calendar every second
  manager.SetSettings(on);
  manager.ScanAD();
  manager.VisitPersons([](ReminderPerson& person) { EXPECT_EQ(person.RescanMinutes, 1); });

  on.Enabled = false;
  manager.SetSettings(on);
  manager.ScanAD();
  EXPECT_EQ(manager.PersonCount(), 0u) << "a rescan with reminders off empties the list";
}

TEST_F(ReminderManagerTest, ThreadsRunUntilTheStopAndOneScanRunsAtATime) {
  auto manager = std::make_unique<ReminderManager>(ReminderFlow{});
  manager->SetSettings(reminder_test::TestSettings(443));
  std::atomic<bool> stopped{false};
  std::thread stopper;
  {
    // While a pass holds the manager's lock, a scan waits for it; a second start finds it running.
    std::lock_guard<std::recursive_mutex> pass(manager->Lock());
    manager->StartScanAD();
    EXPECT_TRUE(manager->IsScanning());
    manager->StartScanAD();
    // The stop waits for the scan, which waits for this lock.
    ReminderManager* running = manager.release();
    stopper = std::thread([running, &stopped] {
      delete running;
      stopped.store(true);
    });
    EXPECT_TRUE(qvnx::testing::WaitUntil(10000, [this] { return IndexOf(Traces(), "Reminder Messaging Stopping") >= 0; }));
    // The scan cannot end while this lock is held, so a stop that waits for it is still running; a stop
    // that does not wait shows below, where the manager's end comes before the scan's.
    EXPECT_FALSE(stopped.load()) << "the stop did not wait for the scan";
  }
  stopper.join();
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "Scanning AD for Reminders Configuration"), 1);
  const long scanned = IndexOf(traces, "ScanADThreadStopped");
  const long ended = IndexOf(traces, "Reminder Messaging Stopped");
  ASSERT_GE(scanned, 0);
  ASSERT_GE(ended, 0);
  EXPECT_LT(IndexOf(traces, "Reminder Messaging Stopping"), scanned);
  EXPECT_LT(scanned, ended) << "the scan ended before the manager";
  EXPECT_LT(IndexOf(traces, "PersonScannerThreadStopped"), ended);
  EXPECT_LT(IndexOf(traces, "SendRemindersThreadStopped"), ended);
}

TEST_F(ReminderManagerTest, SettingsComeFromTheConfigurationAndTheRegistry) {
  GatewayConfiguration config;
  config.RemindersEnabled = true;
  config.RemindersAccount = "svc";
  config.RemindersPassword = "pw";
  config.RemindersScanInterval = 15;
  config.ReminderTemplate = "%s at %H:%M";
  config.RemindersFromAddress = "cal@quorvane.test";
  config.DialingPrefix = "9";
  config.AreaCode = "617";
  config.AddressType = "PAGER";
  ReminderManagerSettings s = ReminderSettingsFromConfiguration(config);
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.Account, "svc");
  EXPECT_EQ(s.Password, "pw");
  EXPECT_EQ(s.Interval, 15);
  EXPECT_EQ(s.Format, "%s at %H:%M");
  EXPECT_EQ(s.FromAddress, "cal@quorvane.test");
  EXPECT_EQ(s.DialingPrefix, "9");
  EXPECT_EQ(s.AreaCode, "617");
  EXPECT_EQ(s.AddressType, "PAGER");
  EXPECT_TRUE(s.Secure) << "https unless configured otherwise";
  EXPECT_EQ(s.Port, 443);

  struct Case {
    const char* label;
    const char* scheme;  // nullptr: not set
    uint32_t port;       // 0: not set
    bool secure;
    uint16_t wantPort;
  } const cases[] = {
      {"http", "http", 0, false, 80},
      {"HTTP with blanks", " HTTP ", 0, false, 80},
      {"https on its own port", "https", 8443, true, 8443},
      {"an unknown scheme stays secure", "ftp", 0, true, 443},
      {"a port out of range is ignored", "http", 70000, false, 80},
      {"a port alone", nullptr, 8080, true, 8080},
  };
  for (const Case& c : cases) {
    (void)qvnx::registry::DeleteTree(qvnx::registry::Hive::kLocalMachine, kRemindersKey);  // may not be there
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, kRemindersKey), ERROR_SUCCESS);
    if (c.scheme) {
      ASSERT_EQ(key.SetString("Scheme", c.scheme), ERROR_SUCCESS);
    }
    if (c.port) {
      ASSERT_EQ(key.SetDword("Port", c.port), ERROR_SUCCESS);
    }
    bool secure = !c.secure;
    uint16_t port = 0;
    ReadReminderWebDavSettings(secure, port);
    EXPECT_EQ(secure, c.secure) << c.label;
    EXPECT_EQ(port, c.wantPort) << c.label;
  }
}

}  // namespace
