#include <string_view>

#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/product/product.h"
#include "common/config/connector_config_table.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

HRESULT WriteStandaloneDefaults() {
  const std::string service = product::kStandaloneServiceName;
  RegKey key;
  if (key.Create(Hive::kLocalMachine, ServiceKeyPath(service, "Parameters")) == ERROR_SUCCESS) {
    key.SetDword("Debug", 0);
  }

  using config::StandaloneKey;
  const config::ConnectorConfig defaults = config::DefaultConnectorConfig(qvnx::base::ProgramDirectory().string());
  for (StandaloneKey which : {StandaloneKey::kGeneral, StandaloneKey::kModems, StandaloneKey::kLogging}) {
    std::string path = ServiceKeyPath(service, std::string("Configuration\\") + config::StandaloneKeyName(which));
    if (key.Create(Hive::kLocalMachine, path) != ERROR_SUCCESS) continue;
    for (const config::ConfigLine& field : config::ConnectorConfigLines()) {
      if (field.standalone != which) continue;
      // The message format is not written: without the value the service uses its built-in default.
      if (std::string_view(field.key) == "MessageFormat") continue;
      if (field.flag) key.SetDword(field.key, defaults.*field.flag ? 1 : 0);
      else if (field.number) key.SetDword(field.key, static_cast<uint32_t>(defaults.*field.number));
      else if (field.text) key.SetString(field.key, defaults.*field.text);
    }
  }
  return S_OK;
}
