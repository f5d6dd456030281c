#pragma once
// The connector service's settings: one process-wide set, given its defaults and read once by
// LoadConfiguration when the main worker starts, and freed by FreeConfiguration at the stop.
//
// How other code reads a setting: Configuration().<name>, with the names of the ConnectorConfig members
// (common/config/connector_config.h: ServerName, RetryCounter, MaxTextMessagesPerMessage, PortList,
// Enable, Directory, MessageFormat, HeartbeatInterval, AutoExportTime, NdrText, RemindersPassword, ...)
// plus BadTimeAutoResubmit, RemindersFromAddress and AddressType below. The set is written only by
// LoadConfiguration and FreeConfiguration, on the main worker, before the objects that read it are given
// their settings and after they are stopped; in between it is read-only and needs no lock. The set lives
// in the process-wide state (section `configuration` of process/process_state.h).
//
// RemindersPassword is a secret: it goes to the reminder manager and nowhere else (no trace, log, event
// or work file).

#include <string>

#include "common/config/connector_config.h"

inline constexpr const char* kDefaultRemindersFromAddress = "noreply@quorvane.invalid";
inline constexpr const char* kDefaultAddressType = "PAGE";

struct GatewayConfiguration : config::ConnectorConfig {
  bool BadTimeAutoResubmit = false;
  std::string RemindersFromAddress = kDefaultRemindersFromAddress;
  std::string AddressType = kDefaultAddressType;
};

// The current settings.
const GatewayConfiguration& Configuration();

// Sets every setting to its default (the directories: the program directory), then reads the sources
// of the mode: in Exchange mode the ConnectorConfig text and the address type of the connector object,
// in standalone mode the Configuration keys of "QuorvaneSV"; in both modes the Preferences of the mode's
// service key. Settings that cannot be read keep their defaults; nothing is reported, except a reminders
// trace (category 8192, without the value) when a protected reminder password cannot be decrypted with
// this server's key. In Exchange mode it
// also makes sure the key of the protected reminder password exists, so that it belongs to the service's
// account when the service is the first to need it.
void LoadConfiguration(bool exchange_mode);

// Frees every text setting (the password's bytes are wiped first).
void FreeConfiguration();

// Replaces the current settings (tests of the code that reads them).
void SetConfigurationForTest(const GatewayConfiguration& settings);
