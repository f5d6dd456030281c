#include <string_view>

#include "QVNXGateway/config/registry_readers.h"
#include "common/config/product_names.h"
#include "common/config/connector_config_table.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

HRESULT WriteStandaloneDefaults() {
  const std::string service = product::kStandaloneServiceName;
  // Every value is tried; the first failure is the answer, so a defaults run that wrote nothing is never
  // reported as done.
  uint32_t first = ERROR_SUCCESS;
  auto note = [&first](uint32_t rc) {
    if (first == ERROR_SUCCESS) first = rc;
    return rc == ERROR_SUCCESS;
  };
  RegKey key;
  if (note(key.Create(Hive::kLocalMachine, ServiceKeyPath(service, "Parameters")))) {
    note(key.SetDword("Debug", 0));
  }

  using config::StandaloneKey;
  const config::ConnectorConfig defaults = config::DefaultConnectorConfig(qvnx::base::ProgramDirectory().string());
  for (StandaloneKey which : {StandaloneKey::kGeneral, StandaloneKey::kModems, StandaloneKey::kLogging}) {
    std::string path = ServiceKeyPath(service, std::string("Configuration\\") + config::StandaloneKeyName(which));
    if (!note(key.Create(Hive::kLocalMachine, path))) continue;
    for (const config::ConfigLine& field : config::ConnectorConfigLines()) {
      if (field.standalone != which) continue;
      // The message format is not written: without the value the service uses its built-in default.
      if (std::string_view(field.key) == "MessageFormat") continue;
      if (field.flag) note(key.SetDword(field.key, defaults.*field.flag ? 1 : 0));
      else if (field.number) note(key.SetDword(field.key, static_cast<uint32_t>(defaults.*field.number)));
      else if (field.text) note(key.SetString(field.key, defaults.*field.text));
    }
  }
  return first == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(first);
}
