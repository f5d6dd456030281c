/*
 * Defines the library's object and lock counters and finds the file the library was loaded from.
 */
#include "QVNXAdmin/module.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace qvnxadmin {

std::atomic<long> ObjectCount{0};
std::atomic<long> LockCount{0};

std::string ModulePath() {
  Dl_info info{};
  // The function's own address leads dladdr to this library, not to the program that loaded it.
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return "";
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

}  // namespace qvnxadmin
