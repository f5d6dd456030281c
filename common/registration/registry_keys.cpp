/*
 * Writes and removes the registry keys used for registration. The setters join their path parts
 * with backslashes, refuse an overlong path before touching the registry, and reduce the Win32
 * result to a flag. The SnapIns and NodeTypes setters share one helper and differ only in the root
 * they pass. DeleteKeyTree keeps the Win32 code, so its caller can tell a missing key from other
 * failures.
 */
#include "common/registration/registry_keys.h"

#include <vector>

#include "platform/base/win32_error.h"

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

namespace {

// Paths are built in buffers of 1024 characters where these routines come from.
constexpr size_t kMaxKeyPath = 1023;

// The limit applies to the joined path: kSnapInsKey and its backslash take 31 characters, which
// leaves 992 for the key and subkey part. A null value still creates the key and counts as
// success, while a null value_name means the default value.
bool SetLocalMachineValue(const std::string& root, const std::string& key, const char* subkey,
                          const char* value_name, const char* value) {
  std::string path = root + "\\" + key;
  if (subkey != nullptr) path += std::string("\\") + subkey;
  if (path.size() > kMaxKeyPath) return false;
  RegKey k;
  if (k.Create(Hive::kLocalMachine, path) != ERROR_SUCCESS) return false;
  if (value == nullptr) return true;
  return k.SetString(value_name == nullptr ? "" : value_name, value) == ERROR_SUCCESS;
}

}  // namespace

std::string CLSIDToString(const CLSID& clsid) { return qvnx::com::GuidToString(clsid); }

bool SetClassesRootKey(const std::string& key_path, const char* subkey, const char* value) {
  std::string path = key_path;
  if (subkey != nullptr) path += std::string("\\") + subkey;
  if (path.size() > kMaxKeyPath) return false;
  RegKey key;
  if (key.Create(Hive::kClassesRoot, path) != ERROR_SUCCESS) return false;
  if (value != nullptr && key.SetString("", value) != ERROR_SUCCESS) return false;
  return true;
}

// Opens and never creates, so a missing key gives false even when value is null.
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
  // The children are listed again after each removal because the previous list is then out of
  // date. With children B and C the passes see {B, C}, {C} and an empty list, which ends the loop.
  // A failure part way leaves the children already removed gone.
  for (;;) {
    std::vector<std::string> children;
    rc = key.EnumSubKeys(children);
    if (rc != ERROR_SUCCESS) return rc;
    if (children.empty()) break;
    rc = DeleteKeyTree(root, subkey + "\\" + children[0]);
    if (rc != ERROR_SUCCESS) return rc;
  }
  // The handle is released before the key it refers to is deleted.
  key.Close();
  return qvnx::registry::DeleteKey(root, subkey);
}

bool SetSnapInsValue(const std::string& key, const char* subkey, const char* value_name, const char* value) {
  return SetLocalMachineValue(kSnapInsKey, key, subkey, value_name, value);
}

bool SetNodeTypesValue(const std::string& key, const char* subkey, const char* value_name, const char* value) {
  return SetLocalMachineValue(kNodeTypesKey, key, subkey, value_name, value);
}
