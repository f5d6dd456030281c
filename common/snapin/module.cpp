/*
 * Keeps the counters that decide whether the library is idle. Object destructors and LockServer
 * lower them and then call ReleasedOne, which runs the hook from SetIdleHook if both are zero;
 * CanUnloadNow reads the same pair.
 */
#include "common/snapin/module.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace snapin {

std::atomic<long> ObjectCount{0};
std::atomic<long> LockCount{0};

namespace {
std::atomic<void (*)()> g_idle_hook{nullptr};
}  // namespace

void SetIdleHook(void (*hook)()) { g_idle_hook = hook; }

void ReleasedOne() {
  if (ObjectCount != 0 || LockCount != 0) return;
  // Loaded once, so the pointer tested is the one called even if SetIdleHook runs meanwhile.
  if (void (*hook)() = g_idle_hook.load()) hook();
}

std::string ModulePath() {
  Dl_info info{};
  // The address of a function in this library makes dladdr name this library rather than the host
  // program.
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return "";
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

HRESULT CanUnloadNow() { return ObjectCount == 0 && LockCount == 0 ? S_OK : S_FALSE; }

}  // namespace snapin
