#include "common/snapin/module.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace snapin {

std::atomic<long> ObjectCount{0};
std::atomic<long> LockCount{0};

std::string ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return "";
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

HRESULT CanUnloadNow() { return ObjectCount == 0 && LockCount == 0 ? S_OK : S_FALSE; }

}  // namespace snapin
