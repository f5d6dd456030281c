#pragma once
// Registry routines that the service, the snap-ins, the utility and the setup library share: class
// keys under HKEY_CLASSES_ROOT, the console's SnapIns and NodeTypes keys under HKEY_LOCAL_MACHINE, and
// the removal of a key tree. Every value written is REG_SZ; a "default" value is the key's unnamed one.
// Results are Win32 codes (platform/base/win32_error.h) or flags, as each routine says.

#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/registry/registry.h"

// The 38-character text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal).
std::string CLSIDToString(const CLSID& clsid);

// Creates (or opens) `key_path`, or `key_path`\`subkey` when a subkey is given, under HKEY_CLASSES_ROOT
// and, when `value` is given, sets it as the key's default value. False when the path is longer than
// 1023 characters or the key cannot be created or written.
bool SetClassesRootKey(const std::string& key_path, const char* subkey, const char* value);

// Sets the named value of the existing key `key_path` under HKEY_CLASSES_ROOT when `value` is given.
// False when the key cannot be opened (or the value not written).
bool SetClassesRootNamedValue(const std::string& key_path, const char* value_name, const char* value);

// Deletes `subkey` and everything below it, child by child. The first failure is returned (a missing
// key gives ERROR_FILE_NOT_FOUND and deletes nothing); ERROR_SUCCESS otherwise.
uint32_t DeleteKeyTree(qvnx::registry::Hive root, const std::string& subkey);

// The console's keys under HKEY_LOCAL_MACHINE.
inline constexpr const char* kSnapInsKey = "SOFTWARE\\Microsoft\\MMC\\SnapIns";
inline constexpr const char* kNodeTypesKey = "SOFTWARE\\Microsoft\\MMC\\NodeTypes";

// Creates kSnapInsKey\`key`[\`subkey`] (or kNodeTypesKey\...) and, when `value` is given, sets the value
// `value_name` ("" for the default value) to it. False when a path is longer than 1023 characters or the
// key cannot be created or written.
bool SetSnapInsValue(const std::string& key, const char* subkey, const char* value_name, const char* value);
bool SetNodeTypesValue(const std::string& key, const char* subkey, const char* value_name, const char* value);
