// The reminder sender over the service's real message list and call list: due reminders become one
// queued page each, one per person and pass, in due order; reminders that cannot go out are dropped
// without leaving anything behind.

#include <gtest/gtest.h>

#include "QVNXGateway/reminders/reminder_manager.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "QVNXGateway/events/event_writers.h"
#include "platform/base/files.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace {

using reminder_test::Utc;

constexpr const char* kPagerOneAddress = "A/TAP:5551212:1200::0:80/1234567///80/1/5/ffffff/ffffff";

// Further devices beside the seed's "Pager One" (which follows Alice, whose mailbox is alice on SRV1).
constexpr const char* kDevices = R"(
dn: CN=Pager Away,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Pager Away
displayName: Pager Away
targetAddress: PAGE:A/SNPP:paging.example.com:444/7000001///0/1/0/ffffff/ffffff
extensionName: QVNX
extensionAttribute1: 1,CN=Bob Builder,CN=Users,DC=quorvane,DC=test

dn: CN=Pager Secret,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Pager Secret
displayName: Pager Secret
targetAddress: PAGE:A/SNPP:paging.example.com:444:0:1:user1:S3cretPW:80/7000002///0/1/0/ffffff/ffffff
extensionName: QVNX
extensionAttribute1: 0,CN=Alice Admin,CN=Users,DC=quorvane,DC=test

dn: CN=Pager Named,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Pager Named
displayName: x/N4meSecret:5551234/1
targetAddress: PAGE:A/TAP:5551213/1234568///80/1/5/ffffff/ffffff
extensionName: QVNX
extensionAttribute1: 0,CN=Alice Admin,CN=Users,DC=quorvane,DC=test

dn: CN=Pager Broken,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Pager Broken
displayName: Pager Broken
targetAddress: PAGE:not a device address
extensionName: QVNX
extensionAttribute1: 0,CN=Alice Admin,CN=Users,DC=quorvane,DC=test
)";

class ReminderSenderTest : public ::testing::Test {
 protected:
  ReminderSenderTest() {
    ReminderManagerSettings s = reminder_test::TestSettings(443);
    s.Format = "%H:%M%P-%h:%m%p - %s";
    manager_.SetSettings(s);
    manager_.ScanAD();
  }

  // Gives the person of that display name a reminder due at `due` for a 30-minute meeting starting
  // 15 minutes later.
  void Remind(const std::string& displayName, time_t due, const std::string& subject) {
    bool found = false;
    manager_.VisitPersons([&](ReminderPerson& person) {
      if (person.DisplayName != displayName) return;
      found = true;
      auto r = std::make_unique<CalendarReminder>();
      r->Due = {true, due};
      r->Start = {true, due + 900};
      r->End = {true, due + 900 + 1800};
      r->Subject = subject;
      std::lock_guard<std::mutex> lock(person.Lock());
      person.AddReminder(std::move(r));
    });
    ASSERT_TRUE(found) << displayName;
  }

  size_t RemindersLeft(const std::string& displayName) {
    size_t left = 0;
    manager_.VisitPersons([&](ReminderPerson& person) {
      if (person.DisplayName == displayName) left = person.Reminders().size();
    });
    return left;
  }

  std::vector<std::string> QueuedTexts() {
    std::vector<std::string> texts;
    for (const auto& page : rig_.QueuedPages()) texts.push_back(page.Text);
    return texts;
  }

  qvnx::testing::TempRoot root_;
  reminder_test::ScopedTimeZone zone_{"EST5"};
  qvnx::sync::FakeClock clock_{Utc(2024, 3, 10, 14, 0)};  // 09:00 local
  qvnx::sync::ScopedClock useClock_{&clock_};
  reminder_test::SeededDirectory directory_{kDevices};
  reminder_test::FlowRig rig_{root_.path() / "MessageID.dat"};
  ReminderManager manager_{rig_.Flow(), ReminderManager::Options{false}};
};

TEST_F(ReminderSenderTest, DueRemindersGoOutOnePerPassInDueOrder) {
  ASSERT_EQ(manager_.PersonCount(), 5u);
  const time_t now = clock_.Now();
  Remind("Pager One", now + 600, "Later");  // due in 10 minutes
  Remind("Pager One", now, "Standup");       // two due at the same second:
  Remind("Pager One", now, "Budget");        // they keep the order of adding

  manager_.SendRemindersPass();
  std::vector<reminder_test::FlowRig::Page> pages = rig_.QueuedPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].Address, kPagerOneAddress);
  EXPECT_EQ(pages[0].SentTo, "Pager One");
  EXPECT_EQ(pages[0].From, "reminders@quorvane.test");
  EXPECT_NE(pages[0].Text.find("09:15AM-09:45AM - Standup"), std::string::npos) << pages[0].Text;

  manager_.SendRemindersPass();
  std::vector<std::string> texts = QueuedTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("09:15AM-09:45AM - Budget"), std::string::npos) << texts[1];

  manager_.SendRemindersPass();
  EXPECT_EQ(QueuedTexts().size(), 2u) << "the third reminder is not due yet";
  EXPECT_EQ(RemindersLeft("Pager One"), 1u);

  clock_.AdvanceMs(600 * 1000);
  manager_.SendRemindersPass();
  texts = QueuedTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[2].find("09:25AM-09:55AM - Later"), std::string::npos) << texts[2];
  EXPECT_EQ(RemindersLeft("Pager One"), 0u);
  EXPECT_EQ(rig_.Messages.GetMessageCount(), 3u) << "each page's message waits for its call";
}

TEST_F(ReminderSenderTest, RemindersThatCannotGoOutAreDroppedWithoutLeftovers) {
  const time_t now = clock_.Now();
  // Out of office only, but Bob's mailbox server is unknown: the query fails, which counts as "not
  // out of office".
  Remind("Pager Away", now, "Away meeting");
  // An address no call can be made to: the message is finished at once.
  Remind("Pager Broken", now, "Broken meeting");
  manager_.SendRemindersPass();
  EXPECT_TRUE(rig_.QueuedPages().empty());
  EXPECT_EQ(rig_.Messages.GetMessageCount(), 0u) << "the message of the broken address was completed";
  EXPECT_EQ(RemindersLeft("Pager Away"), 0u);
  EXPECT_EQ(RemindersLeft("Pager Broken"), 0u);

  // The message list stays busy: nothing is added, and the reminder is removed all the same.
  Remind("Pager One", clock_.Now(), "Busy meeting");
  ASSERT_TRUE(rig_.Messages.Lock());
  manager_.SendRemindersPass();
  rig_.Messages.Unlock();
  EXPECT_TRUE(rig_.QueuedPages().empty());
  EXPECT_EQ(rig_.Messages.GetMessageCount(), 0u);
  EXPECT_EQ(RemindersLeft("Pager One"), 0u);
}

// The device address and a display name that is itself an address (here an entry with no protocol word)
// show no secret in the traces.
TEST_F(ReminderSenderTest, TheReminderTracesMaskTheDevicePasswordAndAnAddressName) {
  const uint32_t mask = GetDebugMask();
  SetDebugMask(0xFFFFFFFF);
  manager_.ScanAD();
  Remind("Pager Secret", clock_.Now(), "Board meeting");
  Remind("x/N4meSecret:5551234/1", clock_.Now(), "Named meeting");
  manager_.SendRemindersPass();
  SetDebugMask(mask);
  std::string events;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(root_.path() / "eventlog" / "Application.log", events));
  EXPECT_NE(events.find("Sending outlook reminder to Pager Secret (A/SNPP:paging.example.com:444:0:1:user1::80/"),
            std::string::npos)
      << events;
  EXPECT_NE(events.find("Found device configured for reminders: /:/ (forward from"), std::string::npos) << events;
  EXPECT_NE(events.find("Sending outlook reminder to /:/ (A/TAP:5551213"), std::string::npos) << events;
  for (const char* secret : {"S3cretPW", "N4meSecret"}) EXPECT_EQ(events.find(secret), std::string::npos) << events;
}

TEST_F(ReminderSenderTest, WithoutAMessageFlowNothingIsSent) {
  ReminderManager unwired{ReminderFlow{}, ReminderManager::Options{false}};
  unwired.SetSettings(reminder_test::TestSettings(443));
  unwired.ScanAD();
  unwired.VisitPersons([&](ReminderPerson& person) {
    auto r = std::make_unique<CalendarReminder>();
    r->Due = {true, clock_.Now()};
    person.AddReminder(std::move(r));
  });
  unwired.SendRemindersPass();
  unwired.VisitPersons([](ReminderPerson& person) { EXPECT_TRUE(person.Reminders().empty()); });
  EXPECT_TRUE(rig_.QueuedPages().empty());
}

}  // namespace
