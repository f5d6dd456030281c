// The calendar search and the absence query against a scripted HTTPS (or, when so configured, HTTP)
// server on loopback: the requests as they go out, the reminders made of realistic answers, failed
// reads that keep what the person had, the certificate check, escaped aliases, and the traces.

#include <gtest/gtest.h>

#include <algorithm>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "QVNXGateway/reminders/webdav_response.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "platform/sync/clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace {

using qvnx::testing::GetTestCertificates;
using qvnx::testing::HttpReply;
using qvnx::testing::HttpRequestSeen;
using qvnx::testing::HttpTestServer;
using qvnx::testing::ServerTls;
using reminder_test::Appointment;
using reminder_test::CalendarAnswer;
using reminder_test::Utc;

constexpr const char* kAliceDn = "CN=Alice Admin,CN=Users,DC=quorvane,DC=test";
constexpr const char* kBasicAuthorization = "Basic UVVPUlZBTkVcc3ZjLXJlbWluZGVyczpSZW0xbmRlci1TZWNyZXQ=";

ServerTls Tls(const qvnx::testing::CertPair& pair) { return ServerTls{pair.cert_file, pair.key_file, false}; }

HttpReply MultiStatus(std::string body) { return HttpReply{207, "Multi-Status", {"Content-Type: text/xml"}, std::move(body)}; }

HttpReply NoReply() {
  HttpReply reply;
  reply.no_reply = true;
  return reply;
}

// Appointments as the server would list them for the fixture's "now" (2024-03-10 14:00 UTC).
const std::vector<Appointment>& Week() {
  static const std::vector<Appointment> week = {
      // Starts in ten minutes, reminder 30 minutes before: already past.
      {"soon.EML", "Too late", std::nullopt, std::nullopt, "2024-03-10T14:10:00.000Z", "2024-03-10T14:40:00.000Z",
       "1800"},
      // No subject (reported missing): a reminder with an empty subject, due 14:55.
      {"nosubject.EML", std::nullopt, std::nullopt, "Lab", "2024-03-10T15:00:00.000Z", "2024-03-10T15:30:00.000Z",
       "300"},
      // Starts in two hours, reminder 15 minutes before: due 15:45.
      {"review.EML", "Design review", "Slides", "Room 4", "2024-03-10T16:00:00.000Z", "2024-03-10T16:30:00.000Z",
       "900"},
      // No reminder offset, or a start that is no date: nothing to remind.
      {"nooffset.EML", "No offset", std::nullopt, std::nullopt, "2024-03-11T09:00:00.000Z", std::nullopt,
       std::nullopt},
      {"nodate.EML", "No date", std::nullopt, std::nullopt, "tomorrow", std::nullopt, "600"},
  };
  return week;
}

class CalendarReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::net::kNetworkKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString(qvnx::net::kExtraCaFileValue, GetTestCertificates().ca_file), ERROR_SUCCESS);
    SetDebugMask(kTraceReminders);
  }
  void TearDown() override { SetDebugMask(0); }

  void Use(const HttpTestServer& server, bool secure = true) {
    manager_.SetSettings(reminder_test::TestSettings(server.port(), secure));
  }
  std::unique_ptr<ReminderPerson> Alice(std::string alias = "alice", std::string server = "localhost") {
    auto person = std::make_unique<ReminderPerson>(manager_, "Pager One", "A/TAP:5551212:1200::0:80/1234567///80/1/5/ffffff/ffffff",
                                                   kAliceDn, 10, false);
    person->MailboxAlias = std::move(alias);
    person->MailboxServer = std::move(server);
    return person;
  }
  static std::vector<std::string> Subjects(const ReminderPerson& person) {
    std::vector<std::string> subjects;
    for (const auto& r : person.Reminders()) subjects.push_back(r->Subject);
    return subjects;
  }
  std::string AllTraces() {
    std::string all;
    for (const auto& record : events_.WithId(1001)) all += (record.strings.empty() ? "" : record.strings[0]) + "\n";
    return all;
  }

  qvnx::testing::TempRoot root_;
  reminder_test::ScopedTimeZone zone_{"EST5"};
  qvnx::sync::FakeClock clock_{Utc(2024, 3, 10, 14, 0)};
  qvnx::sync::ScopedClock useClock_{&clock_};
  qvnx::eventlog::MemoryEventSink events_;
  ReminderManager manager_{ReminderFlow{}, ReminderManager::Options{false}};
};

TEST_F(CalendarReaderTest, SearchesTheCalendarAndKeepsUpcomingReminders) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  Use(server);
  server.Queue(MultiStatus(CalendarAnswer(Week())));
  auto alice = Alice();
  ASSERT_EQ(alice->ReadCalendarReminders(10), 207);

  ASSERT_EQ(server.Requests().size(), 1u);
  const HttpRequestSeen seen = server.Requests()[0];
  EXPECT_EQ(seen.method, "SEARCH");
  EXPECT_EQ(seen.target, "/Exchange/alice/Calendar");
  EXPECT_EQ(seen.Header("Content-Type"), "text/xml");
  EXPECT_EQ(seen.Header("Authorization"), kBasicAuthorization);
  EXPECT_EQ(seen.Header("Pragma"), "no-cache");
  EXPECT_FALSE(seen.HasHeader("User-Agent"));
  const std::string origin = "https://localhost:" + std::to_string(server.port());
  for (const std::string& part : {
           std::string("<?xml version=\"1.0\"?><D:searchrequest xmlns:D=\"DAV:\"><D:sql> SELECT \"DAV:href\""),
           " FROM Scope('SHALLOW TRAVERSAL OF \"" + origin + "/Exchange/alice/Calendar\"') ",
           std::string("WHERE \"urn:schemas:calendar:reminderoffset\" > 0 "),
           std::string("\"urn:schemas:calendar:dtstart\" &gt; CAST(\"2024-03-10T14:00:00Z\" as \"dateTime.tz\") "),
           std::string("\"urn:schemas:calendar:dtend\" &lt; CAST(\"2024-03-20T14:00:00Z\" as \"dateTime.tz\") "),
           std::string("ORDER BY \"urn:schemas:calendar:dtstart\" ASC</D:sql></D:searchrequest>"),
       }) {
    EXPECT_NE(seen.body.find(part), std::string::npos) << part << "\nin: " << seen.body;
  }

  ASSERT_EQ(Subjects(*alice), (std::vector<std::string>{"", "Design review"}));
  const CalendarReminder& review = *alice->Reminders().back();
  EXPECT_EQ(review.Due.Time, Utc(2024, 3, 10, 15, 45));
  EXPECT_EQ(review.Start.Time, Utc(2024, 3, 10, 16, 0));
  EXPECT_EQ(review.End.Time, Utc(2024, 3, 10, 16, 30));
  EXPECT_EQ(review.Location, "Room 4");
  EXPECT_EQ(review.Description, "Slides");
  EXPECT_EQ(alice->Reminders().front()->Location, "Lab");
  EXPECT_EQ(alice->NextScanTime, clock_.Now() + 600);

  const std::string traces = AllTraces();
  EXPECT_NE(traces.find("Status is 207"), std::string::npos) << traces;
  for (const char* secret : {"Rem1nder-Secret", "svc-reminders", "Design review", "Slides", "Room 4", "<?xml", "alice"}) {
    EXPECT_EQ(traces.find(secret), std::string::npos) << secret << " in the traces:\n" << traces;
  }
}

TEST_F(CalendarReaderTest, AFailedReadKeepsThePreviousReminders) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  Use(server);
  auto alice = Alice();
  server.Queue(MultiStatus(CalendarAnswer(Week())));
  ASSERT_EQ(alice->ReadCalendarReminders(10), 207);
  ASSERT_EQ(alice->Reminders().size(), 2u);

  struct Case {
    const char* label;
    HttpReply reply;
    int32_t result;
  } const cases[] = {
      {"server error", HttpReply{500, "Internal Server Error", {}, "oops"}, 500},
      {"authentication refused", HttpReply{401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"x\""}, ""}, 401},
      {"unreadable answer", MultiStatus("<a:multistatus xmlns:a=\"DAV:\"><a:response>"), kWebDavBadResponse},
      {"no answer", NoReply(), 0},
  };
  for (const Case& c : cases) {
    clock_.AdvanceMs(60 * 1000);
    server.Queue(c.reply);
    EXPECT_EQ(alice->ReadCalendarReminders(10), c.result) << c.label;
    EXPECT_EQ(Subjects(*alice), (std::vector<std::string>{"", "Design review"})) << c.label;
    EXPECT_EQ(alice->NextScanTime, clock_.Now() + 600) << c.label << ": read again at the next interval";
  }

  // A successful read of an empty calendar does empty the list.
  server.Queue(MultiStatus(CalendarAnswer({})));
  EXPECT_EQ(alice->ReadCalendarReminders(10), 207);
  EXPECT_TRUE(alice->Reminders().empty());
}

TEST_F(CalendarReaderTest, WithoutAMailboxNothingIsAsked) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  Use(server);
  std::vector<std::unique_ptr<ReminderPerson>> people;
  people.push_back(Alice("", "localhost"));
  people.push_back(Alice("alice", ""));
  for (const auto& person : people) {
    const int64_t next = person->NextScanTime;
    bool away = true;
    EXPECT_EQ(person->ReadCalendarReminders(10), 404);
    EXPECT_EQ(person->QueryOutOfOffice(away), 404);
    EXPECT_FALSE(away);
    EXPECT_EQ(person->NextScanTime, next) << "looked at again on the next pass";
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CalendarReaderTest, TheServerCertificateIsChecked) {
  HttpTestServer server(Tls(GetTestCertificates().unknown_ca));
  Use(server);
  server.Queue(MultiStatus(CalendarAnswer(Week())));
  auto alice = Alice();
  EXPECT_EQ(alice->ReadCalendarReminders(10), 0);
  EXPECT_TRUE(alice->Reminders().empty());
  EXPECT_TRUE(server.Requests().empty()) << "no request (and no password) went to the untrusted server";
}

TEST_F(CalendarReaderTest, PlainHttpWhenConfiguredSo) {
  HttpTestServer server;
  Use(server, /*secure=*/false);
  server.Queue(MultiStatus(CalendarAnswer(Week())));
  auto alice = Alice();
  ASSERT_EQ(alice->ReadCalendarReminders(10), 207);
  ASSERT_EQ(server.Requests().size(), 1u);
  const HttpRequestSeen seen = server.Requests()[0];
  EXPECT_EQ(seen.Header("Authorization"), kBasicAuthorization);
  const std::string scope = "http://localhost:" + std::to_string(server.port()) + "/Exchange/alice/Calendar";
  EXPECT_NE(seen.body.find(scope), std::string::npos) << seen.body;
  EXPECT_EQ(alice->Reminders().size(), 2u);
}

TEST_F(CalendarReaderTest, AHostileAliasCannotChangeThePathOrTheQuery) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  Use(server);
  const std::string hostile = "a'b\"c<d>&e f/../x') OR 1=1 --\xE9";
  const std::string encoded = "a%27b%22c%3Cd%3E%26e%20f%2F..%2Fx%27%29%20OR%201%3D1%20--%C3%A9";
  server.Queue(MultiStatus(CalendarAnswer({})));
  server.Queue(MultiStatus(CalendarAnswer({})));
  server.Queue(MultiStatus(reminder_test::AbsenceAnswer("0")));
  ASSERT_EQ(Alice(hostile)->ReadCalendarReminders(10), 207);
  ASSERT_EQ(Alice("x")->ReadCalendarReminders(10), 207);
  bool away = true;
  ASSERT_EQ(Alice(hostile)->QueryOutOfOffice(away), 0);

  const std::vector<HttpRequestSeen> seen = server.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/Exchange/" + encoded + "/Calendar");
  EXPECT_EQ(seen[2].target, "/Exchange/" + encoded + "/NON_IPM_SUBTREE");
  // The hostile alias changes the body only where the plain one stands.
  std::string body = seen[0].body;
  const size_t at = body.find(encoded);
  ASSERT_NE(at, std::string::npos) << body;
  body.replace(at, encoded.size(), "x");
  EXPECT_EQ(body, seen[1].body);
}

TEST_F(CalendarReaderTest, AsksWhetherTheUserIsOutOfOffice) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  Use(server);
  constexpr int32_t kAnyFailure = 1;  // the transfer's error as an HRESULT: below 0, never success
  struct Case {
    const char* label;
    HttpReply reply;
    int32_t result;
    bool away;
  } const cases[] = {
      {"away", MultiStatus(reminder_test::AbsenceAnswer("1")), 0, true},
      {"in", MultiStatus(reminder_test::AbsenceAnswer("0")), 0, false},
      {"no state", MultiStatus(reminder_test::AbsenceAnswer(std::nullopt)), 0, false},
      {"server error", HttpReply{503, "Service Unavailable", {}, ""}, 503, false},
      {"unreadable", MultiStatus("not xml"), kWebDavBadResponse, false},
      {"no answer", NoReply(), kAnyFailure, false},
  };
  auto alice = Alice();
  for (const Case& c : cases) {
    server.Queue(c.reply);
    bool away = !c.away;
    const int32_t result = alice->QueryOutOfOffice(away);
    if (c.result == kAnyFailure) {
      EXPECT_LT(result, 0) << c.label;
    } else {
      EXPECT_EQ(result, c.result) << c.label;
    }
    EXPECT_EQ(away, c.away) << c.label;
  }
  const HttpRequestSeen first = server.Requests().at(0);
  EXPECT_EQ(first.method, "PROPFIND");
  EXPECT_EQ(first.target, "/Exchange/alice/NON_IPM_SUBTREE");
  EXPECT_EQ(first.Header("Content-Type"), "text/xml");
  EXPECT_EQ(first.Header("Depth"), "0");
  EXPECT_EQ(first.Header("Authorization"), kBasicAuthorization);
  EXPECT_EQ(first.body,
            "<?xml version=\"1.0\"?><a:propfind xmlns:a='DAV:' xmlns:d='http://schemas.microsoft.com/exchange/'>"
            "<a:prop> <d:oof-state/> </a:prop> </a:propfind>");
}

// Carol's mailbox is on this machine; two devices follow her, one only while she is out of office.
constexpr const char* kCarol = R"(
dn: CN=Carol Chief,CN=Users,DC=quorvane,DC=test
objectClass: user
cn: Carol Chief
displayName: Carol Chief
mailNickname: carol
msExchHomeServerName: /o=First Organization/ou=First Administrative Group/cn=Configuration/cn=Servers/cn=localhost

dn: CN=Carol Pager,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Carol Pager
displayName: Carol Pager
targetAddress: PAGE:A/SNPP:paging.example.com:444/7000002///0/1/0/ffffff/ffffff
extensionName: QVNX
extensionAttribute1: 1,CN=Carol Chief,CN=Users,DC=quorvane,DC=test

dn: CN=Carol Phone,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Carol Phone
displayName: Carol Phone
targetAddress: PAGE:A/SNPP:paging.example.com:444/7000003///0/1/0/ffffff/ffffff
extensionName: QVNX
extensionAttribute1: 0,CN=Carol Chief,CN=Users,DC=quorvane,DC=test
)";

class ReminderRunTest : public CalendarReaderTest {
 protected:
  reminder_test::SeededDirectory directory_{kCarol, /*seed=*/false};
  reminder_test::FlowRig rig_{root_.path() / "MessageID.dat"};
  ReminderManager running_{rig_.Flow(), ReminderManager::Options{false}};
};

TEST_F(ReminderRunTest, ThePersonScannerReadsEachCalendarOncePerInterval) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  running_.SetSettings(reminder_test::TestSettings(server.port()));
  running_.ScanAD();
  ASSERT_EQ(running_.PersonCount(), 2u);
  running_.VisitPersons([](ReminderPerson& person) {
    EXPECT_EQ(person.MailboxAlias, "carol");
    EXPECT_EQ(person.MailboxServer, "localhost");
  });
  for (int i = 0; i < 2; ++i) server.Queue(MultiStatus(CalendarAnswer(Week())));
  running_.PersonScannerPass();
  EXPECT_EQ(server.Requests().size(), 2u);
  running_.VisitPersons([](ReminderPerson& person) { EXPECT_EQ(Subjects(person).size(), 2u) << person.DisplayName; });

  clock_.AdvanceMs(599 * 1000);
  running_.PersonScannerPass();
  EXPECT_EQ(server.Requests().size(), 2u) << "not before the interval has passed";
  clock_.AdvanceMs(1000);
  for (int i = 0; i < 2; ++i) server.Queue(MultiStatus(CalendarAnswer({})));
  running_.PersonScannerPass();
  EXPECT_EQ(server.Requests().size(), 4u);
  running_.VisitPersons([](ReminderPerson& person) { EXPECT_TRUE(person.Reminders().empty()); });
}

TEST_F(ReminderRunTest, OutOfOfficeOnlyDevicesGetRemindersWhileTheUserIsAway) {
  HttpTestServer server(Tls(GetTestCertificates().server));
  running_.SetSettings(reminder_test::TestSettings(server.port()));
  running_.ScanAD();
  auto remindBoth = [this](const std::string& subject) {
    running_.VisitPersons([&](ReminderPerson& person) {
      auto r = std::make_unique<CalendarReminder>();
      r->Due = {true, clock_.Now()};
      r->Subject = subject;
      std::lock_guard<std::mutex> lock(person.Lock());
      person.AddReminder(std::move(r));
    });
  };
  auto sentTo = [this] {
    std::vector<std::string> names;
    for (const auto& page : rig_.QueuedPages()) names.push_back(page.SentTo);
    std::sort(names.begin(), names.end());
    return names;
  };

  remindBoth("Away day");
  server.Queue(MultiStatus(reminder_test::AbsenceAnswer("1")));
  running_.SendRemindersPass();
  EXPECT_EQ(sentTo(), (std::vector<std::string>{"Carol Pager", "Carol Phone"}));

  remindBoth("Office day");
  server.Queue(MultiStatus(reminder_test::AbsenceAnswer("0")));
  running_.SendRemindersPass();
  EXPECT_EQ(sentTo(), (std::vector<std::string>{"Carol Pager", "Carol Phone", "Carol Phone"}));

  const std::vector<HttpRequestSeen> seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u) << "only the out-of-office device asks";
  EXPECT_EQ(seen[0].method, "PROPFIND");
  running_.VisitPersons([](ReminderPerson& person) { EXPECT_TRUE(person.Reminders().empty()); });
}

}  // namespace
