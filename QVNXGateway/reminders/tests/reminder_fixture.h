#pragma once
// Helpers of the reminder tests: a fixed time zone, WebDAV multistatus answers as Exchange writes
// them, and a reminder manager whose threads the test drives itself.

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "platform/directory/directory.h"
#include "platform/directory/memory_directory.h"

namespace reminder_test {

// Sets TZ for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();

 private:
  std::optional<std::string> previous_;
};

// The instant of a UTC date and time.
time_t Utc(int year, int month, int day, int hour, int minute, int second = 0);

// One appointment of a calendar search answer. A property left empty (nullopt) is reported by the
// server in a "404 Resource Not Found" propstat, as Exchange does for properties an item lacks.
struct Appointment {
  std::string Href = "Meeting.EML";
  std::optional<std::string> Subject;
  std::optional<std::string> Description;
  std::optional<std::string> Location;
  std::optional<std::string> Start;  // "2024-03-10T14:30:00.000Z"
  std::optional<std::string> End;
  std::optional<std::string> ReminderOffset;
};

// A 207 answer body with one response element per appointment.
std::string CalendarAnswer(const std::vector<Appointment>& appointments);
// A 207 answer body of the absence query; nullopt: the property is reported missing.
std::string AbsenceAnswer(const std::optional<std::string>& oofState);

// The settings of a manager that reaches the test server at localhost:`port`.
ReminderManagerSettings TestSettings(uint16_t port, bool secure = true);

// The in-memory directory with the test organisation (tests/fixtures/ldap/seed.ldif, unless `seed` is
// false: then only the domain and its Users container) and `extraLdif`, installed as the directory
// provider while the object lives.
class SeededDirectory {
 public:
  explicit SeededDirectory(const std::string& extraLdif = "", bool seed = true);

 private:
  std::shared_ptr<qvnx::directory::MemoryDirectory> directory_;
  std::unique_ptr<qvnx::directory::ScopedProvider> use_;
};

// The service's message flow without a dispatcher: the dispatch lock, the call list (no device
// counters) and the message list.
struct FlowRig {
  explicit FlowRig(const std::filesystem::path& idFile);
  ReminderFlow Flow() { return ReminderFlow{&Dispatch, &Messages, &Calls}; }

  // What the queued pages carry, in queue order.
  struct Page {
    std::string Address;
    std::string SentTo;
    std::string From;
    std::string Text;
  };
  std::vector<Page> QueuedPages();

  qvnx::sync::CriticalSection Dispatch;
  CallList Calls;
  MessageList Messages{nullptr, &Calls};
};

}  // namespace reminder_test
