#pragma once
// Which running service serves which classes, for callers that cannot read the class registration:
// the registry is for its owner alone, yet the members of the access group call the service. While its
// socket is open, each server names its classes in $QVNX_ROOT/run/<service>.classes, beside the socket
// and with the socket's group; it removes the file when it closes the socket.
//
// File: one class id a line, in the braced text form; mode 0640. The members of the group may make
// files in run/, so a caller takes a notice only when it is a plain file that root or the caller itself
// owns and that no one else may write, and only while the service's socket is there: a member's file
// never leads another caller to the member's own socket.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/com/guid.h"

namespace qvnx::rpc {

// $QVNX_ROOT/run/<service>.classes.
std::string ClassNoticePath(const std::string& service);

// Writes the notice of `service` naming `classes`, handed to `group` when `set_group`. Its inode, or 0
// when it could not be written (callers then find the service by its registration only).
ino_t PublishClasses(const std::string& service, const std::vector<CLSID>& classes, bool set_group, gid_t group);

// Removes the notice of `service` when it is still the file of inode `published`.
void WithdrawClasses(const std::string& service, ino_t published);

// The service whose notice names `clsid` (braced text, either case): S_OK, or REGDB_E_CLASSNOTREG when
// no notice the caller may take names it, or more than one does (the caller names the service then).
[[nodiscard]] HRESULT FindNoticedClassService(std::string_view clsid, std::string& service);

}  // namespace qvnx::rpc
