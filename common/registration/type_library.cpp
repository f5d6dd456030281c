/*
 * Writes and removes the registry entries for the type library and the interfaces listed by
 * QvnxInterfaces. Registration carries one Win32 code through all its steps and stops at the first
 * failure, leaving what was already written in place. Removal checks for the version key first,
 * then deletes the interface keys, the version tree and, if nothing else is below it, the library
 * key.
 */
#include "common/registration/type_library.h"

#include <filesystem>

#include "common/registration/registry_keys.h"
#include "common/rpc/interface_table.h"
#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

namespace {

std::string LibraryKey() { return "TypeLib\\" + std::string(kLibidQVNXGatewayLib); }

// Returns the Win32 code rather than a flag, because RegisterTypeLibrary passes the cause on to
// its caller.
uint32_t SetDefault(const std::string& path, const std::string& value) {
  RegKey key;
  uint32_t rc = key.Create(Hive::kClassesRoot, path);
  return rc != ERROR_SUCCESS ? rc : key.SetString("", value);
}

}  // namespace

HRESULT RegisterTypeLibrary(const std::string& program_path) {
  const std::string version = LibraryKey() + "\\1.0";
  const std::string libid(kLibidQVNXGatewayLib);
  // For /opt/app/service this gives /opt/app; a bare file name gives an empty string.
  std::string help_dir = std::filesystem::path(program_path).parent_path().string();
  uint32_t rc = SetDefault(version, "QVNXGateway 1.0 Type Library");
  if (rc == ERROR_SUCCESS) rc = SetDefault(version + "\\0\\win32", program_path);
  if (rc == ERROR_SUCCESS) rc = SetDefault(version + "\\FLAGS", "0");
  if (rc == ERROR_SUCCESS) rc = SetDefault(version + "\\HELPDIR", help_dir);
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    if (rc != ERROR_SUCCESS) break;
    const std::string key = "Interface\\" + std::string(i.iid);
    rc = SetDefault(key, i.name);
    if (rc == ERROR_SUCCESS) rc = SetDefault(key + "\\TypeLib", libid);
    RegKey tl;
    // SetDefault closes over its own key handle, so the TypeLib key it has just created is opened
    // again here to receive its second value.
    if (rc == ERROR_SUCCESS && (rc = tl.Open(Hive::kClassesRoot, key + "\\TypeLib")) == ERROR_SUCCESS) {
      rc = tl.SetString("Version", "1.0");
    }
  }
  // ERROR_SUCCESS becomes S_OK, and a failure such as 5 becomes 0x80070005.
  return HRESULT_FROM_WIN32(rc);
}

HRESULT UnregisterTypeLibrary() {
  RegKey version;
  if (version.Open(Hive::kClassesRoot, LibraryKey() + "\\1.0") != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  // The results are not looked at, so an interface key that is already missing does not stop the
  // removal.
  for (const InterfaceInfo& i : QvnxInterfaces()) DeleteKeyTree(Hive::kClassesRoot, "Interface\\" + std::string(i.iid));
  uint32_t rc = DeleteKeyTree(Hive::kClassesRoot, LibraryKey() + "\\1.0");
  if (rc != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  RegKey library;
  std::vector<std::string> left;
  // Another version registered under the same library shows up as a subkey here and keeps the
  // library key in place.
  if (library.Open(Hive::kClassesRoot, LibraryKey()) == ERROR_SUCCESS && library.EnumSubKeys(left) == ERROR_SUCCESS &&
      left.empty()) {
    // The version key is gone, which is what unregistering is about; an empty parent left behind does
    // no harm.
    (void)qvnx::registry::DeleteKey(Hive::kClassesRoot, LibraryKey());
  }
  return S_OK;
}
