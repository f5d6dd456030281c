/*
 * Reads the service's settings from keys under the local machine hive. The small readers turn one
 * value into a string, number or flag and write the output only on success, and the larger ones
 * build on that: they pass in a member that already holds its default and ignore the result.
 * Callers therefore have to fill in the defaults first.
 */
#include "QVNXGateway/config/registry_readers.h"

#include "common/config/connector_config_table.h"
#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::registry::RegValue;

HRESULT ReadRegistryString(const RegKey& key, std::string_view name, std::string& out) {
  std::string value;
  uint32_t err = key.QueryString(name, value);
  if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
  // The stored data may include its terminating NUL, so the text is cut at the first one: "COM1"
  // followed by a NUL shrinks from 5 characters to 4.
  size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
  out = std::move(value);
  return S_OK;
}

HRESULT ReadRegistryDword(const RegKey& key, std::string_view name, int32_t& out) {
  RegValue value;
  uint32_t err = key.QueryValue(name, value);
  if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
  // Binary data is accepted like a DWORD, but only at exactly 4 bytes, which the loop below relies
  // on for its indexes.
  if ((value.type != qvnx::registry::REG_DWORD && value.type != qvnx::registry::REG_BINARY) ||
      value.data.size() != 4) {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }
  uint32_t v = 0;
  // The lowest byte is stored first, so the loop starts at the last: bytes 10 27 00 00 (hex) build
  // up 0, 0, 0x27 and then 0x2710, which is 10000.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[i]);
  out = static_cast<int32_t>(v);
  return S_OK;
}

HRESULT ReadRegistryFlag(const RegKey& key, std::string_view name, bool& out) {
  int32_t v = 0;
  HRESULT hr = ReadRegistryDword(key, name, v);
  if (SUCCEEDED(hr)) out = v != 0;
  return hr;
}

HRESULT ReadADPath(std::string_view service_name, std::string& out) {
  RegKey key;
  uint32_t err = key.Open(Hive::kLocalMachine, ServiceKeyPath(service_name, "Parameters"));
  if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
  return ReadRegistryString(key, "ADPath", out);
}

void ReadRegistryConfiguration(std::string_view service_name, std::string_view program_directory,
                               config::ConnectorConfig& settings) {
  using config::ConfigLine;
  using config::FieldType;
  using config::StandaloneKey;
  for (StandaloneKey which : {StandaloneKey::kGeneral, StandaloneKey::kModems, StandaloneKey::kLogging}) {
    RegKey key;
    std::string path = ServiceKeyPath(service_name, std::string("Configuration\\") + config::StandaloneKeyName(which));
    // A key that cannot be opened skips only its own group of settings; the other keys are still
    // read.
    if (key.Open(Hive::kLocalMachine, path) != ERROR_SUCCESS) continue;
    for (const ConfigLine& field : config::ConnectorConfigLines()) {
      if (field.standalone != which) continue;
      if (field.flag) {
        (void)ReadRegistryFlag(key, field.key, settings.*field.flag);  // a value not set keeps the default
      } else if (field.number) {
        (void)ReadRegistryDword(key, field.key, settings.*field.number);
      } else if (field.text) {
        std::string& member = settings.*field.text;
        // The directory is mapped only when it was just read, so a default stays as the caller set
        // it.
        if (SUCCEEDED(ReadRegistryString(key, field.key, member)) && field.type == FieldType::kDirectory) {
          member = config::MapWindowsProgramDirectory(member, program_directory);
        }
      }
    }
  }
}

// Both outputs keep the caller's values when the key cannot be opened, and one missing value does
// not stop the other from being read.
void ReadPreferences(std::string_view service_name, bool& bad_time_auto_resubmit,
                     std::string& reminders_from_address) {
  RegKey key;
  if (key.Open(Hive::kLocalMachine, ServiceKeyPath(service_name, "Preferences")) != ERROR_SUCCESS) return;
  // A value not set keeps the default.
  (void)ReadRegistryFlag(key, "BadTimeAutoResubmit", bad_time_auto_resubmit);
  (void)ReadRegistryString(key, "RemindersFromAddress", reminders_from_address);
}
