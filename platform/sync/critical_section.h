#pragma once
// The process-wide critical section of the service (a recursive lock, as a Windows critical section is:
// the thread that holds it may enter again).

#include <mutex>

namespace qvnx::sync {

using CriticalSection = std::recursive_mutex;
using CriticalSectionLock = std::lock_guard<std::recursive_mutex>;

}  // namespace qvnx::sync
