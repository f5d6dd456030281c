#pragma once
// Where servers listen and clients connect: the local Unix socket of a service, TCP addresses.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/hresult.h"

namespace qvnx::rpc {

// A service name that may name a socket file: 1 to 64 characters of letters, digits, "_", "-" and "."
// (not starting with "."). Names come from the registry and the command line; nothing else reaches a path.
bool IsValidServiceName(const std::string& name);

// $QVNX_ROOT/run/<service>.sock (the run directory is not created here).
std::filesystem::path ServiceSocketPath(const std::string& service);

// A connected Unix stream socket to `path` (close-on-exec): the descriptor, or -1 with errno set.
int ConnectUnix(const std::filesystem::path& path);

// A blocking TCP connection to host:port over the net layer's socket (any IPv4 or IPv6 address the name
// resolves to, each tried within `timeout_ms`): the descriptor, or -1.
int ConnectTcp(const std::string& host, uint16_t port, uint32_t timeout_ms);

// Applies a receive and send time-out to a socket (0 = none).
void SetSocketTimeouts(int fd, uint32_t timeout_ms);

}  // namespace qvnx::rpc
