#pragma once
// The event log: events written by a named source with a type, a category, a message id and insertion
// strings. Each event goes to syslog (ident = source) and is appended as one line to
// $QVNX_ROOT/eventlog/Application.log:
//   <local time "%Y-%m-%d %H:%M:%S">\t<source>\t<type>\t<category>\t<event id>\t<text>
// where the type is "Error", "Warning", "Information", "Audit Success" or "Audit Failure", the event id is
// the low 16 bits of the message id, and the text is the message-table text with its insertion strings
// put in (CR and LF written as blanks, so one event stays one line).
// The file and syslog receive UTF-8 (converted from the programs' Windows-1252), the file's lines end
// in CR LF. QVNX_SYSLOG=off in the environment leaves syslog out; the file is always written.
//
// Message tables are compiled into the programs and registered at start with RegisterMessageTable.
// Event sources are registered in the registry under
// SYSTEM\CurrentControlSet\Services\EventLog\Application\<source>, as on Windows.
//
// Thread-safety: every function may be called from any thread; each event is written with one append.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::eventlog {

enum EventType : uint16_t {
  kError = 0x0001,
  kWarning = 0x0002,
  kInformation = 0x0004,
  kAuditSuccess = 0x0008,
  kAuditFailure = 0x0010,
};

struct MessageText {
  uint32_t id;       // full message identifier (severity bits included)
  const char* text;  // with %1..%99 insertion places; "%%" is a percent sign
};

struct EventRecord {
  time_t time = 0;
  std::string source;
  EventType type = kInformation;
  uint16_t category = 0;
  uint32_t message_id = 0;
  uint16_t event_id = 0;             // low 16 bits of message_id
  std::vector<std::string> strings;  // insertion strings
  std::string text;                  // formatted text
};

// Where events go. The default sink writes syslog and the Application.log file.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Write(const EventRecord& record) = 0;
};

// Installs `sink` (not owned) in place of the default; nullptr restores the default. Tests only.
void SetSinkForTest(EventSink* sink);

// Adds the texts of a message table (later registrations of an id replace earlier ones).
void RegisterMessageTable(std::span<const MessageText> texts);

// The text of `message_id` with `strings` inserted. An unknown id gives a text that names the id and
// the strings, as the Windows event viewer does.
std::string FormatEventText(uint32_t message_id, const std::vector<std::string>& strings);

// Writes one event. Returns false when it could not be written anywhere.
[[nodiscard]] bool ReportEvent(std::string_view source, EventType type, uint16_t category, uint32_t message_id,
                               const std::vector<std::string>& strings);

// Registers / removes an event source: the key Services\EventLog\Application\<source> under
// HKLM\SYSTEM\CurrentControlSet with "EventMessageFile" (REG_EXPAND_SZ) and "TypesSupported" (REG_DWORD).
// Win32 error codes.
[[nodiscard]] uint32_t RegisterEventSource(std::string_view source, std::string_view message_file,
                                           uint32_t types_supported = 7);
[[nodiscard]] uint32_t RemoveEventSource(std::string_view source);

// The registry path of a source's key.
std::string EventSourceKeyPath(std::string_view source);

// Keeps the events written while it lives (installed as the sink on construction).
class MemoryEventSink : public EventSink {
 public:
  MemoryEventSink();
  ~MemoryEventSink() override;
  void Write(const EventRecord& record) override;
  std::vector<EventRecord> Records() const;
  // Records whose event id is `event_id`.
  std::vector<EventRecord> WithId(uint16_t event_id) const;
  void Clear();

 private:
  struct State;
  State* state_;
};

}  // namespace qvnx::eventlog
