#pragma once
// What the connector needs on this machine before its first start, made by the installer: the gateway
// store with its folders (without it the connector stops with "the Exchange service ... is not
// running") and the access group of the service's RPC socket (without it every start writes an error
// event and only root may call the service).

#include <string>

namespace gwinstall {

// Creates the store folders that are missing. False with `error` when one cannot be made.
bool CreateGatewayStore(std::string& error);

// Creates the configured access group (HKLM\SOFTWARE\Quorvane\Rpc value AccessGroup) as a system group
// when this machine has no group of that name. False with `error` when it is missing and cannot be made.
bool CreateAccessGroup(std::string& error);

}  // namespace gwinstall
