/*
 * Reads a value of a service's registry key under the local machine hive and checks its type; the
 * two functions at the end fix the subkey, name and type for one value each. On failure `out` is
 * left empty.
 */
#include "QVNXGateway/gateway/service_parameters.h"

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::registry::RegValue;

HRESULT ReadServiceRegistryValue(std::string_view serviceName, std::string_view subkey,
                                 std::string_view valueName, uint32_t expectedType, std::string& out) {
  out.clear();
  RegKey key;
  uint32_t err = key.Open(Hive::kLocalMachine, qvnx::service::ServiceKeyPath(serviceName, subkey));
  RegValue value;
  if (err == ERROR_SUCCESS) err = key.QueryValue(valueName, value);
  // A missing key or value, ERROR_FILE_NOT_FOUND (2), comes back as 0x80070002.
  if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
  if (value.type != expectedType) return E_FAIL;
  if (expectedType == qvnx::registry::REG_SZ || expectedType == qvnx::registry::REG_EXPAND_SZ) {
    // Registry strings may be stored with or without their terminating NUL, so the data is cut at
    // the first one: the five bytes "EX01\0" become the four of "EX01".
    size_t nul = value.data.find('\0');
    if (nul != std::string::npos) value.data.resize(nul);
  }
  out = std::move(value.data);
  return S_OK;
}

HRESULT GetServiceImagePath(std::string_view serviceName, std::string& out) {
  return ReadServiceRegistryValue(serviceName, "", "ImagePath", qvnx::registry::REG_EXPAND_SZ, out);
}

HRESULT GetHomeDSA(std::string_view serviceName, std::string& out) {
  return ReadServiceRegistryValue(serviceName, "Parameters", "HomeDSA", qvnx::registry::REG_SZ, out);
}
