// The directory scan that builds the manager's person list, and the person scanner's pass that reads
// the calendars due for a look.

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "common/device/reminder_settings.h"
#include "common/directory/naming_context.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/directory/filter.h"
#include "platform/sync/clock.h"

#include <optional>

namespace dir = qvnx::directory;

namespace {

// The first value of a column of the current row, or nullopt when the row has none.
std::optional<std::string> FirstValue(dir::SearchResult& rows, std::string_view column) {
  std::vector<dir::Value> values;
  // A failed column read counts as no value, and any values after the first of a multi-valued
  // attribute are ignored.
  if (FAILED(rows.GetColumn(column, values)) || values.empty()) return std::nullopt;
  return values.front().text;
}

}  // namespace

void ReminderManager::ScanAD() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  ScanADLocked();
}

// The caller must hold m_lock, because the person list is emptied and refilled here without
// further locking. The list is rebuilt from nothing, so reminders already read for the old persons
// go with them and come back with the next calendar read.
void ReminderManager::ScanADLocked() {
  TraceEvent(kTraceReminders, "Scanning AD for Reminders Configuration");
  // Clearing comes before the settings check, so switching reminders off and scanning again
  // empties the list. A missing naming context leaves it empty too.
  ClearPersons();
  const ReminderManagerSettings settings = Settings();
  if (!settings.Enabled) return;

  std::string base;
  if (FAILED(GetDefaultNamingContext(base))) return;
  std::unique_ptr<dir::DirectorySearch> search;
  std::unique_ptr<dir::SearchResult> rows;
  if (SUCCEEDED(dir::OpenSearch("LDAP://" + base, search))) {
    search->SetSearchPreferences(dir::SearchPreferences{dir::SearchScope::kSubtree, 1000});
    const std::string filter = dir::PrefixFilter("targetAddress", settings.AddressType + ":");
    if (FAILED(search->ExecuteSearch(filter, {"objectClass", "targetAddress", "extensionAttribute1", "displayName"},
                                     rows))) {
      // Drops anything a failed search may have set, so the loop below runs over no rows and the
      // scan ends with an empty list.
      rows.reset();
    }
  }
  // Length of the address type plus its colon: for "PAGE" this is 5, so "PAGE:5551234" is cut to
  // "5551234".
  const size_t skip = settings.AddressType.size() + 1;
  while (rows && rows->GetNextRow() == S_OK) {
    std::optional<std::string> value = FirstValue(*rows, "extensionAttribute1");
    // A contact without the attribute is not configured for reminders; it passes the search
    // because the filter looks at the target address alone.
    if (!value) continue;
    TraceEvent(kTraceReminders, *value);
    const device::ReminderSettings person = device::ReminderSettingsOf(&*value);
    std::optional<std::string> target = FirstValue(*rows, "targetAddress");
    if (person.UserDn.empty() || !target) continue;
    std::optional<std::string> displayName = FirstValue(*rows, "displayName");
    if (!displayName) continue;
    // The search matched "<address type>:*" without regard to case; check it all the same, so a value
    // of another form can never be cut into a device address.
    if (!qvnx::base::StartsWithNoCase(*target, settings.AddressType + ":")) continue;
    AddPerson(*displayName, target->substr(skip), person.UserDn, settings.Interval, person.OnlyWhenOutOfOffice);
  }
  TraceEvent(kTraceReminders, "Scanning AD Completed");
}

void ReminderManager::AddPerson(std::string displayName, std::string deviceAddress, std::string userDn,
                                int32_t interval, bool onlyWhenOutOfOffice) {
  if (IsTraceOn(kTraceReminders)) {
    TraceEvent(kTraceReminders, qvnx::base::Format("Found device configured for reminders: %s (forward from %s)",
                                                   logtext::MaskAddressText(displayName).c_str(), userDn.c_str()));
  }
  auto person = std::make_unique<ReminderPerson>(*this, std::move(displayName), std::move(deviceAddress),
                                                 std::move(userDn), interval, onlyWhenOutOfOffice);
  // Runs before the person joins the list, so the mailbox fields are written while no other thread
  // can reach them. The person is added even when no mailbox is found.
  person->FindMailbox();
  m_persons.push_back(std::move(person));
}

void ReminderManager::ClearPersons() { m_persons.clear(); }

void ReminderManager::PersonScannerPass() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  // The interval serves here as the number of days to look ahead. Each person keeps its own copy
  // as rescan minutes from the time of its scan, so after a settings change the two can differ
  // until the next scan.
  const int32_t days = Settings().Interval;
  for (const auto& person : m_persons) {
    // Checked between persons, so a stop waits for at most the calendar read in progress, not for
    // the rest of the list.
    if (m_stop.load()) break;
    std::lock_guard<std::mutex> p(person->Lock());
    // A new person's scan time is the moment it was made, so the first pass after a directory scan
    // reads it without waiting.
    if (person->NextScanTime > qvnx::sync::Now()) continue;
    TraceEvent(kTraceReminders, "PersonScanner " + person->UserDn);
    person->ReadCalendarReminders(days);
    TraceEvent(kTraceReminders, "PersonScannerDone");
  }
}
