#pragma once
// ReminderSettings: a device contact's extensionAttribute1. "1," (reminders only while the user is out
// of office) or "0," (always), followed by the distinguished name of the user whose calendar reminders the
// device receives (empty for none), so the shortest value is "0,". A missing value counts as "0,".
//
// One reader serves the device page, the service's reminder scan and the exports: the text before the
// first "," compared with "0" without regard to case says "always"; anything else there, an empty text
// included, says "only when out of office"; the name is everything after the first ",". A text without
// "," is not a setting and changes nothing.

#include <string>
#include <string_view>

namespace device {

struct ReminderSettings {
  bool OnlyWhenOutOfOffice = false;
  std::string UserDn;

  bool operator==(const ReminderSettings&) const = default;
};

// "1," or "0," followed by the name.
std::string BuildReminderSettings(const ReminderSettings& settings);

// Reads a value into `settings`; false, with `settings` unchanged, when the text holds no ",".
bool ParseReminderSettings(std::string_view text, ReminderSettings& settings);

// The settings of a contact's value (nullptr = the attribute is missing, read as "0,"). A value without
// "," gives the settings of "0,".
ReminderSettings ReminderSettingsOf(const std::string* value);

}  // namespace device
