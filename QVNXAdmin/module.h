#pragma once
// Library-wide state of the snap-in library: the count of live objects (factories, about objects,
// component data objects, components, data objects and task enumerators) and of server locks, which
// DllCanUnloadNow reads, and the library's own file path (the application object's module handle).

#include <atomic>
#include <string>

namespace qvnxadmin {

extern std::atomic<long> ObjectCount;
extern std::atomic<long> LockCount;

// Every object's constructor and destructor count it through this member.
struct ObjectCounted {
  ObjectCounted() { ++ObjectCount; }
  ObjectCounted(const ObjectCounted&) { ++ObjectCount; }
  ~ObjectCounted() { --ObjectCount; }
};

// The full path of this library file.
std::string ModulePath();

}  // namespace qvnxadmin
