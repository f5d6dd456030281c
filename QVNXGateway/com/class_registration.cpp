#include "QVNXGateway/com/class_registration.h"

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

namespace {

constexpr size_t kMaxKeyPath = 1023;

}  // namespace

std::string CLSIDToString(const CLSID& c) {
  return qvnx::base::Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c.Data1, c.Data2, c.Data3,
                            c.Data4[0], c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6],
                            c.Data4[7]);
}

bool SetClassesRootKey(const std::string& key_path, const char* subkey, const char* value) {
  std::string path = key_path;
  if (subkey != nullptr) path += std::string("\\") + subkey;
  if (path.size() > kMaxKeyPath) return false;
  RegKey key;
  if (key.Create(Hive::kClassesRoot, path) != ERROR_SUCCESS) return false;
  if (value != nullptr && key.SetString("", value) != ERROR_SUCCESS) return false;
  return true;
}

bool SetClassesRootNamedValue(const std::string& key_path, const char* value_name, const char* value) {
  RegKey key;
  if (key.Open(Hive::kClassesRoot, key_path) != ERROR_SUCCESS) return false;
  if (value != nullptr && key.SetString(value_name, value) != ERROR_SUCCESS) return false;
  return true;
}

uint32_t DeleteKeyTree(Hive root, const std::string& subkey) {
  RegKey key;
  uint32_t rc = key.Open(root, subkey);
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    std::vector<std::string> children;
    rc = key.EnumSubKeys(children);
    if (rc != ERROR_SUCCESS) return rc;
    if (children.empty()) break;
    rc = DeleteKeyTree(root, subkey + "\\" + children[0]);
    if (rc != ERROR_SUCCESS) return rc;
  }
  key.Close();
  return qvnx::registry::DeleteKey(root, subkey);
}

int32_t RegisterLocalServerClass(const std::string& program_path, const std::string& service_name,
                                 const CLSID& clsid, const std::string& description,
                                 const std::string& version_independent_progid, const std::string& progid) {
  const std::string id = CLSIDToString(clsid);
  const std::string class_key = "CLSID\\" + id;
  const std::string app_key = "AppID\\" + id;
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
  SetClassesRootKey(app_key, nullptr, description.c_str());
  SetClassesRootNamedValue(app_key, "LocalService", service_name.c_str());
  SetClassesRootNamedValue(app_key, "ServiceParameters", "-DCOM");
  return 0;
}

int32_t UnregisterLocalServerClass(const CLSID& clsid, const std::string& version_independent_progid,
                                   const std::string& progid) {
  const std::string id = CLSIDToString(clsid);
  DeleteKeyTree(Hive::kClassesRoot, "CLSID\\" + id);
  DeleteKeyTree(Hive::kClassesRoot, version_independent_progid);
  DeleteKeyTree(Hive::kClassesRoot, progid);
  DeleteKeyTree(Hive::kClassesRoot, "AppID\\" + id);
  return 0;
}
