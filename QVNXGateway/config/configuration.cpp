#include "QVNXGateway/config/configuration.h"

#include <string.h>

#include "QVNXGateway/config/connector_object.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/product/product.h"
#include "common/config/connector_config_table.h"
#include "common/config/reminder_password.h"
#include "platform/base/root.h"

namespace {

GatewayConfiguration g_configuration;

void WipeSecret(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
  s.shrink_to_fit();
}

}  // namespace

const GatewayConfiguration& Configuration() { return g_configuration; }

void LoadConfiguration(bool exchange_mode) {
  const std::string program_directory = qvnx::base::ProgramDirectory().string();
  const char* service = exchange_mode ? product::kExchangeServiceName : product::kStandaloneServiceName;

  WipeSecret(g_configuration.RemindersPassword);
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
  g_configuration = std::move(settings);
}

void FreeConfiguration() {
  WipeSecret(g_configuration.RemindersPassword);
  WipeSecret(g_configuration.RemindersPasswordUnreadable);
  for (const config::ConfigLine& field : config::ConnectorConfigLines()) {
    if (field.text) WipeSecret(g_configuration.*field.text);
  }
  WipeSecret(g_configuration.Version);
  WipeSecret(g_configuration.RemindersFromAddress);
  WipeSecret(g_configuration.AddressType);
}

void SetConfigurationForTest(const GatewayConfiguration& settings) { g_configuration = settings; }
