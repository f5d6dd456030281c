#include "QVNXGateway/config/configuration.h"

#include <string.h>

#include "QVNXGateway/config/connector_object.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/process/process_state.h"
#include "common/config/product_names.h"
#include "common/config/connector_config_table.h"
#include "common/config/reminder_password.h"
#include "platform/base/root.h"

namespace {

// The one set of settings, made with the defaults on first use and never replaced (only overwritten), so
// a reference from Configuration() stays good for the life of the process.
GatewayConfiguration& Settings() { return Process().configuration.settings.Get(); }

void WipeSecret(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
  s.shrink_to_fit();
}

}  // namespace

const GatewayConfiguration& Configuration() { return Settings(); }

void LoadConfiguration(bool exchange_mode) {
  const std::string program_directory = qvnx::base::ProgramDirectory().string();
  const char* service = exchange_mode ? product::kExchangeServiceName : product::kStandaloneServiceName;

  GatewayConfiguration& current = Settings();
  WipeSecret(current.RemindersPassword);
  GatewayConfiguration settings;
  static_cast<config::ConnectorConfig&>(settings) = config::DefaultConnectorConfig(program_directory);

  if (exchange_mode) {
    // Without a key a protected password cannot be read: that shows below as an unreadable password.
    (void)config::EnsureReminderKey();
    std::string text;
    // A connector object that cannot be read leaves the text empty: the defaults stand.
    (void)ReadConnectorConfiguration(service, text, settings.AddressType);
    if (!text.empty() && config::ParseConnectorConfig(text, program_directory, settings).password_unreadable) {
      TraceEvent(kTraceReminders,
                 "LoadConfiguration: the reminder password cannot be decrypted with this server's key");
    }
    WipeSecret(text);  // an older writer's text holds the password in plain
  } else {
    ReadRegistryConfiguration(service, program_directory, settings);
  }
  ReadPreferences(service, settings.BadTimeAutoResubmit, settings.RemindersFromAddress);
  current = std::move(settings);
}

void FreeConfiguration() {
  GatewayConfiguration& current = Settings();
  WipeSecret(current.RemindersPassword);
  WipeSecret(current.RemindersPasswordUnreadable);
  for (const config::ConfigLine& field : config::ConnectorConfigLines()) {
    if (field.text) WipeSecret(current.*field.text);
  }
  WipeSecret(current.Version);
  WipeSecret(current.RemindersFromAddress);
  WipeSecret(current.AddressType);
}

void SetConfigurationForTest(const GatewayConfiguration& settings) { Settings() = settings; }
