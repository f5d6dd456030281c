#pragma once
// What the installer's parts share: the connector's service, the registry key of its Parameters
// values, and the directory's answer for an object that is not there.

#include "platform/base/hresult.h"
#include "platform/directory/directory_errors.h"

namespace gwinstall {

inline constexpr const char* kService = "QuorvaneEX";
inline constexpr const char* kParameters = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters";
inline constexpr HRESULT kNoSuchObject = HRESULT_FROM_WIN32(qvnx::directory::ERROR_DS_NO_SUCH_OBJECT);

}  // namespace gwinstall
