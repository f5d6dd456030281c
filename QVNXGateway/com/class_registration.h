#pragma once
// Registry entries of the local server's classes under HKEY_CLASSES_ROOT (every value REG_SZ; "default"
// is the key's unnamed value):
//   CLSID\{clsid}                        default = description, AppID = {clsid}
//   CLSID\{clsid}\LocalServer32          default = full path of the service program
//   CLSID\{clsid}\ProgID                 default = ProgID
//   CLSID\{clsid}\VersionIndependentProgID default = version-independent ProgID
//   <version-independent ProgID>         default = description; \CLSID = {clsid}; \CurVer = ProgID
//   <ProgID>                             default = description; \CLSID = {clsid}
//   AppID\{clsid}                        default = description, LocalService = service name,
//                                        ServiceParameters = "-DCOM"
// Registry results are Win32 codes (platform/base/win32_error.h).

#include <cstdint>
#include <string>

#include "QVNXGateway/com/class_ids.h"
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

// Writes the layout above for one class, in its order; `program_path` is the full path of the service
// program. Single writes are not checked; returns 0.
int32_t RegisterLocalServerClass(const std::string& program_path, const std::string& service_name,
                                 const CLSID& clsid, const std::string& description,
                                 const std::string& version_independent_progid, const std::string& progid);

// Deletes CLSID\{clsid}, the version-independent ProgID, the ProgID and AppID\{clsid}, in that order,
// whatever each result; returns 0.
int32_t UnregisterLocalServerClass(const CLSID& clsid, const std::string& version_independent_progid,
                                   const std::string& progid);
