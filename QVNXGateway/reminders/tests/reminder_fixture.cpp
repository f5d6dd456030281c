#include "QVNXGateway/reminders/tests/reminder_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace reminder_test {

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  if (const char* old = std::getenv("TZ")) previous_ = old;
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) setenv("TZ", previous_->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

namespace {

constexpr const char* kMultistatusOpen =
    "<?xml version=\"1.0\"?>"
    "<a:multistatus xmlns:b=\"urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/\" xmlns:d=\"urn:schemas:httpmail:\" "
    "xmlns:e=\"urn:schemas:calendar:\" xmlns:c=\"xml:\" xmlns:f=\"http://schemas.microsoft.com/exchange/\" "
    "xmlns:a=\"DAV:\">";

void Property(const std::string& element, const std::optional<std::string>& value, const char* type,
              std::string& found, std::string& missing) {
  if (!value) {
    missing += "<" + element + "/>";
    return;
  }
  found += "<" + element + (type ? std::string(" b:dt=\"") + type + "\"" : "") + ">" + *value + "</" + element + ">";
}

std::string Response(const std::string& href, const std::string& found, const std::string& missing) {
  std::string out = "<a:response><a:href>" + href + "</a:href>";
  out += "<a:propstat><a:status>HTTP/1.1 200 OK</a:status><a:prop>" + found + "</a:prop></a:propstat>";
  if (!missing.empty()) {
    out += "<a:propstat><a:status>HTTP/1.1 404 Resource Not Found</a:status><a:prop>" + missing +
           "</a:prop></a:propstat>";
  }
  return out + "</a:response>";
}

}  // namespace

std::string CalendarAnswer(const std::vector<Appointment>& appointments) {
  std::string out = kMultistatusOpen;
  for (const Appointment& a : appointments) {
    std::string found;
    std::string missing;
    Property("d:subject", a.Subject, nullptr, found, missing);
    Property("d:textdescription", a.Description, nullptr, found, missing);
    Property("e:location", a.Location, nullptr, found, missing);
    Property("e:dtstart", a.Start, "dateTime.tz", found, missing);
    Property("e:dtend", a.End, "dateTime.tz", found, missing);
    Property("e:reminderoffset", a.ReminderOffset, "int", found, missing);
    out += Response("https://localhost/Exchange/alice/Calendar/" + a.Href, found, missing);
  }
  return out + "</a:multistatus>";
}

std::string AbsenceAnswer(const std::optional<std::string>& oofState) {
  std::string found;
  std::string missing;
  Property("f:oof-state", oofState, "boolean", found, missing);
  return kMultistatusOpen + Response("https://localhost/Exchange/alice/NON_IPM_SUBTREE/", found, missing) +
         "</a:multistatus>";
}

ReminderManagerSettings TestSettings(uint16_t port, bool secure) {
  ReminderManagerSettings s;
  s.Enabled = true;
  s.Account = "QUORVANE\\svc-reminders";
  s.Password = "Rem1nder-Secret";
  s.FromAddress = "reminders@quorvane.test";
  s.Secure = secure;
  s.Port = port;
  return s;
}

SeededDirectory::SeededDirectory(const std::string& extraLdif, bool seed)
    : directory_(std::make_shared<qvnx::directory::MemoryDirectory>()) {
  directory_->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  std::string error;
  if (seed) {
    EXPECT_TRUE(directory_->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
  } else {
    EXPECT_TRUE(directory_->LoadLdif("dn: DC=quorvane,DC=test\nobjectClass: domain\ndc: quorvane\n\n"
                                     "dn: CN=Users,DC=quorvane,DC=test\nobjectClass: container\ncn: Users\n",
                                     &error))
        << error;
  }
  if (!extraLdif.empty()) {
    EXPECT_TRUE(directory_->LoadLdif(extraLdif, &error)) << error;
  }
  use_ = std::make_unique<qvnx::directory::ScopedProvider>(directory_);
}

FlowRig::FlowRig(const std::filesystem::path& idFile) : Calls(idFile) { Calls.SetCounterDirectory(nullptr); }

std::vector<FlowRig::Page> FlowRig::QueuedPages() {
  std::vector<Page> pages;
  EXPECT_TRUE(Calls.VisitCalls([&pages](const CallRecord& call) {
    for (const auto& page : call.Pages) pages.push_back(Page{page->Address, page->SentTo, page->From, page->Text});
  }));
  return pages;
}

}  // namespace reminder_test
