#pragma once
// What the installer's parts share: the connector's service, the registry key of its Parameters
// values, and the directory's answer for an object that is not there.

#include <string>

#include "common/config/product_names.h"
#include "platform/base/hresult.h"
#include "platform/directory/directory_errors.h"
#include "platform/service/service_control.h"

namespace gwinstall {

inline constexpr const char* kService = product::kExchangeServiceName;
inline const std::string kParameters = qvnx::service::ServiceKeyPath(kService, "Parameters");
inline constexpr HRESULT kNoSuchObject = HRESULT_FROM_WIN32(qvnx::directory::ERROR_DS_NO_SUCH_OBJECT);

}  // namespace gwinstall
