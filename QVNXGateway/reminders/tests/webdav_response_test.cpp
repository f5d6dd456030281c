// Reading the multistatus answers: every appointment from its own response element, missing
// properties absent for that appointment alone, and documents that are not answers refused.

#include <gtest/gtest.h>

#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "QVNXGateway/reminders/webdav_response.h"

namespace {

using reminder_test::Appointment;
using reminder_test::CalendarAnswer;

TEST(ParseCalendarResponse, EachAppointmentKeepsItsOwnValues) {
  // The first appointment has no subject and no location; a reader that paired lists of elements by
  // index would give it the second one's subject and shift every later value.
  const std::string body = CalendarAnswer({
      {"a.EML", std::nullopt, "Agenda", std::nullopt, "2024-03-10T14:30:00.000Z", "2024-03-10T15:15:00.000Z", "900"},
      {"b.EML", "Budget review", std::nullopt, "Room 4", "2024-03-11T09:00:00.000Z", std::nullopt, "1800"},
      {"c.EML", "Caf\xC3\xA9 & <chat>", "", "Lobby", "2024-03-12T08:00:00.000Z", "2024-03-12T08:30:00.000Z", "300"},
  });
  // The XML text of the third subject must be escaped in the document.
  std::string escaped = body;
  const std::string raw = "Caf\xC3\xA9 & <chat>";
  escaped.replace(escaped.find(raw), raw.size(), "Caf\xC3\xA9 &amp; &lt;chat&gt;");

  std::vector<CalendarItem> items;
  ASSERT_EQ(ParseCalendarResponse(escaped, items), S_OK);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Href, "https://localhost/Exchange/alice/Calendar/a.EML");
  EXPECT_FALSE(items[0].Subject.has_value());
  EXPECT_EQ(items[0].Description, "Agenda");
  EXPECT_FALSE(items[0].Location.has_value());
  EXPECT_EQ(items[0].Start, "2024-03-10T14:30:00.000Z");
  EXPECT_EQ(items[0].ReminderOffset, "900");
  EXPECT_EQ(items[1].Subject, "Budget review");
  EXPECT_FALSE(items[1].Description.has_value());
  EXPECT_EQ(items[1].Location, "Room 4");
  EXPECT_FALSE(items[1].End.has_value());
  EXPECT_EQ(items[1].ReminderOffset, "1800");
  EXPECT_EQ(items[2].Subject, "Caf\xE9 & <chat>") << "UTF-8 read into Windows-1252, entities resolved";
  EXPECT_EQ(items[2].Description, "");
  EXPECT_EQ(items[2].End, "2024-03-12T08:30:00.000Z");
}

TEST(ParseCalendarResponse, MatchesNamespacesNotPrefixes) {
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>x</D:href><D:propstat><D:prop>"
      "<cal:dtstart xmlns:cal=\"urn:schemas:calendar:\">2024-03-10T14:30:00Z</cal:dtstart>"
      "<mail:subject xmlns:mail=\"urn:schemas:httpmail:\">Planning</mail:subject>"
      "<other:subject xmlns:other=\"urn:example:other\">not this</other:subject>"
      "</D:prop></D:propstat></D:response></D:multistatus>";
  std::vector<CalendarItem> items;
  ASSERT_EQ(ParseCalendarResponse(body, items), S_OK);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Subject, "Planning");
  EXPECT_EQ(items[0].Start, "2024-03-10T14:30:00Z");
}

TEST(ParseCalendarResponse, RefusesWhatIsNoAnswer) {
  const char* const bodies[] = {
      "",
      "<a:multistatus xmlns:a=\"DAV:\"><a:response>",  // cut short
      "<html><body>Service Unavailable</body></html>",
      "<multistatus><response/></multistatus>",  // no DAV: namespace
      // A DTD with nested entities (an expansion bomb) is refused before anything is expanded.
      "<?xml version=\"1.0\"?><!DOCTYPE a:multistatus [<!ENTITY x \"xxxxxxxxxx\">"
      "<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">]>"
      "<a:multistatus xmlns:a=\"DAV:\"><a:response><a:href>&y;</a:href></a:response></a:multistatus>",
      // An external entity is never fetched or read.
      "<?xml version=\"1.0\"?><!DOCTYPE a:multistatus [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
      "<a:multistatus xmlns:a=\"DAV:\"><a:response><a:href>&e;</a:href></a:response></a:multistatus>",
  };
  for (const char* body : bodies) {
    std::vector<CalendarItem> items{CalendarItem{}};
    EXPECT_EQ(ParseCalendarResponse(body, items), kWebDavBadResponse) << body;
    EXPECT_TRUE(items.empty()) << body;
  }
  std::vector<CalendarItem> items;
  EXPECT_EQ(ParseCalendarResponse(CalendarAnswer({}), items), S_OK) << "an empty answer is an answer";
  EXPECT_TRUE(items.empty());
}

TEST(ParseOutOfOfficeResponse, ReadsTheStateAsABoolean) {
  struct Case {
    const char* label;
    std::string body;
    HRESULT result;
    bool outOfOffice;
  } const cases[] = {
      {"1", reminder_test::AbsenceAnswer("1"), S_OK, true},
      {"0", reminder_test::AbsenceAnswer("0"), S_OK, false},
      {"True", reminder_test::AbsenceAnswer("True"), S_OK, true},
      {"false", reminder_test::AbsenceAnswer("false"), S_OK, false},
      {"reported missing", reminder_test::AbsenceAnswer(std::nullopt), S_OK, false},
      {"not a boolean", reminder_test::AbsenceAnswer("maybe"), kWebDavNotBoolean, false},
      {"not an answer", "<html/>", kWebDavBadResponse, false},
  };
  for (const Case& c : cases) {
    bool outOfOffice = !c.outOfOffice;
    EXPECT_EQ(ParseOutOfOfficeResponse(c.body, outOfOffice), c.result) << c.label;
    EXPECT_EQ(outOfOffice, c.outOfOffice) << c.label;
  }
}

}  // namespace
