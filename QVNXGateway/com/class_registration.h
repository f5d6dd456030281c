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
// Registry results are Win32 codes (platform/base/win32_error.h). The key routines themselves
// (SetClassesRootKey, DeleteKeyTree, ...) are shared with the administration side: common/registration.

#include <cstdint>
#include <string>

#include "common/rpc/qvnx_interfaces.h"
#include "common/registration/registry_keys.h"
#include "platform/registry/registry.h"

// Writes the layout above for one class, in its order; `program_path` is the full path of the service
// program. Single writes are not checked; returns 0.
int32_t RegisterLocalServerClass(const std::string& program_path, const std::string& service_name,
                                 const CLSID& clsid, const std::string& description,
                                 const std::string& version_independent_progid, const std::string& progid);

// Deletes CLSID\{clsid}, the version-independent ProgID, the ProgID and AppID\{clsid}, in that order,
// whatever each result; returns 0.
int32_t UnregisterLocalServerClass(const CLSID& clsid, const std::string& version_independent_progid,
                                   const std::string& progid);
