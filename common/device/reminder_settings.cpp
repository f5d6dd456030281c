/*
 * Converts reminder settings to and from their one-line text, the flag first and the name after
 * the comma.
 */
#include "common/device/reminder_settings.h"

#include "platform/base/strings.h"

namespace device {

std::string BuildReminderSettings(const ReminderSettings& settings) {
  return (settings.OnlyWhenOutOfOffice ? "1," : "0,") + settings.UserDn;
}

bool ParseReminderSettings(std::string_view text, ReminderSettings& settings) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  settings.OnlyWhenOutOfOffice = !qvnx::base::EqualsNoCase(text.substr(0, comma), "0");
  // Further commas belong to the name: "1,CN=u,OU=x" gives "CN=u,OU=x".
  settings.UserDn.assign(text.substr(comma + 1));
  return true;
}

ReminderSettings ReminderSettingsOf(const std::string* value) {
  ReminderSettings settings;
  // The result can be ignored, since a failed parse leaves the defaults.
  if (value) ParseReminderSettings(*value, settings);
  return settings;
}

}  // namespace device
