#pragma once
// Library-wide state of the administration snap-in library: the frame's object and lock counters and
// the library's own path (common/snapin/module.h), under this library's namespace.

#include "common/snapin/module.h"

namespace qvnxadmin {

using snapin::LockCount;
using snapin::ModulePath;
using snapin::ObjectCount;
using snapin::ObjectCounted;

}  // namespace qvnxadmin
