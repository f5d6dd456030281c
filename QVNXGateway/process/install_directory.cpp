/*
 * Finds the directory of a service's program from the ImagePath value under its registry key. The
 * result keeps its trailing separator, so a file name can be appended directly.
 */
#include <vector>

#include "QVNXGateway/process/service_process.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

HRESULT GetInstallDirectory(const std::string& service_name, std::string& directory) {
  using namespace qvnx::registry;
  // Cleared first, so every failure return leaves it empty.
  directory.clear();
  RegKey key;
  uint32_t rc = key.Open(Hive::kLocalMachine, qvnx::service::ServiceKeyPath(service_name));
  RegValue value;
  if (rc == ERROR_SUCCESS) rc = key.QueryValue("ImagePath", value);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  if (value.type != REG_EXPAND_SZ) return E_FAIL;
  // ImagePath holds the program in quotes, possibly followed by arguments: only the program counts.
  std::string program;
  std::vector<std::string> args;
  if (!qvnx::service::SplitImagePath(value.data, program, args)) return E_FAIL;
  size_t cut = program.find_last_of("/\\");
  directory = cut == std::string::npos ? program : program.substr(0, cut + 1);
  return S_OK;
}
