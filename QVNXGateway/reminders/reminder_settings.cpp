/*
 * Builds the manager's settings by copying the loaded configuration and adding the WebDAV scheme
 * and port from the registry, with defaults for what is absent or unusable.
 */
#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "platform/base/strings.h"
#include "platform/registry/registry.h"

void ReadReminderWebDavSettings(bool& secure, uint16_t& port) {
  secure = true;
  uint32_t configuredPort = 0;
  qvnx::registry::RegKey key;
  if (key.Open(qvnx::registry::Hive::kLocalMachine, kRemindersKey) == 0) {
    std::string scheme;
    if (key.QueryString("Scheme", scheme) == 0) secure = !qvnx::base::EqualsNoCase(qvnx::base::Trim(scheme), "http");
    // Zero stands for "no port configured", so an unreadable or too large value falls back to the
    // default.
    if (key.QueryDword("Port", configuredPort) != 0 || configuredPort > 65535) configuredPort = 0;
  }
  // The default follows the scheme: "http" with port 70000 gives 80, while a port of 8443 is kept
  // under either scheme.
  port = configuredPort != 0 ? static_cast<uint16_t>(configuredPort) : (secure ? 443 : 80);
}

ReminderManagerSettings ReminderSettingsFromConfiguration(const GatewayConfiguration& config) {
  ReminderManagerSettings s;
  s.Enabled = config.RemindersEnabled;
  s.Account = config.RemindersAccount;
  s.Password = config.RemindersPassword;
  // Copied unchecked; SetSettings raises values below 1.
  s.Interval = config.RemindersScanInterval;
  s.Format = config.ReminderTemplate;
  s.FromAddress = config.RemindersFromAddress;
  s.DialingPrefix = config.DialingPrefix;
  s.AreaCode = config.AreaCode;
  s.AddressType = config.AddressType;
  ReadReminderWebDavSettings(s.Secure, s.Port);
  return s;
}
