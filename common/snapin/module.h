#pragma once
// Library-wide state shared by the frame of every snap-in library: the count of live objects
// (factories, about objects, component data objects, components, data objects ...) and of server
// locks, which DllCanUnloadNow reads, and the library's own file path.
//
// Each plugin links its own copy of this code (the plugins hide everything but their four exports),
// so the counters are per library.

#include <atomic>
#include <string>

#include "platform/base/hresult.h"

namespace snapin {

extern std::atomic<long> ObjectCount;
extern std::atomic<long> LockCount;

// Runs the library's idle hook when no object and no lock is left (after the last release).
void ReleasedOne();

// What the library lets go once its last object and lock are gone: the console may then unload it,
// and a library that stays mapped after its unload (linked -z nodelete) would otherwise keep state a
// later load must make afresh (its directory sessions, bound to the server of that time). Null: none.
void SetIdleHook(void (*hook)());

// Every object's constructor and destructor count it through this member.
struct ObjectCounted {
  ObjectCounted() { ++ObjectCount; }
  ObjectCounted(const ObjectCounted&) { ++ObjectCount; }
  ~ObjectCounted() {
    --ObjectCount;
    ReleasedOne();
  }
};

// The full path of this library file.
std::string ModulePath();

// DllCanUnloadNow: S_OK when no object and no lock is left, else S_FALSE.
[[nodiscard]] HRESULT CanUnloadNow();

}  // namespace snapin
