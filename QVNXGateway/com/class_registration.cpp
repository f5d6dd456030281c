/*
 * Writes and removes the registry entries that tie one class id to its program, its two ProgIDs
 * and its service. The same id text names both the CLSID key and the AppID key, so removal needs
 * only the class id and the ProgIDs, not the path, service name or description.
 */
#include "QVNXGateway/com/class_registration.h"

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

int32_t RegisterLocalServerClass(const std::string& program_path, const std::string& service_name,
                                 const CLSID& clsid, const std::string& description,
                                 const std::string& version_independent_progid, const std::string& progid) {
  const std::string id = CLSIDToString(clsid);
  const std::string class_key = "CLSID\\" + id;
  const std::string app_key = "AppID\\" + id;
  // A null subkey sets the default value of the key itself; a name such as "LocalServer32" sets
  // the default of that subkey.
  SetClassesRootKey(class_key, nullptr, description.c_str());
  SetClassesRootNamedValue(class_key, "AppID", id.c_str());
  SetClassesRootKey(class_key, "LocalServer32", program_path.c_str());
  SetClassesRootKey(class_key, "ProgID", progid.c_str());
  SetClassesRootKey(class_key, "VersionIndependentProgID", version_independent_progid.c_str());
  SetClassesRootKey(version_independent_progid, nullptr, description.c_str());
  SetClassesRootKey(version_independent_progid, "CLSID", id.c_str());
  SetClassesRootKey(version_independent_progid, "CurVer", progid.c_str());
  SetClassesRootKey(progid, nullptr, description.c_str());
  SetClassesRootKey(progid, "CLSID", id.c_str());
  // The AppID value written on the class key leads to this key, so both must carry the same id.
  SetClassesRootKey(app_key, nullptr, description.c_str());
  SetClassesRootNamedValue(app_key, "LocalService", service_name.c_str());
  SetClassesRootNamedValue(app_key, "ServiceParameters", "-DCOM");
  return 0;
}

int32_t UnregisterLocalServerClass(const CLSID& clsid, const std::string& version_independent_progid,
                                   const std::string& progid) {
  const std::string id = CLSIDToString(clsid);
  // The trees go with their subkeys, so LocalServer32, CurVer and the rest need no deletes of
  // their own.
  DeleteKeyTree(Hive::kClassesRoot, "CLSID\\" + id);
  DeleteKeyTree(Hive::kClassesRoot, version_independent_progid);
  DeleteKeyTree(Hive::kClassesRoot, progid);
  DeleteKeyTree(Hive::kClassesRoot, "AppID\\" + id);
  return 0;
}
