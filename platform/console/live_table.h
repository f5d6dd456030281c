#pragma once
// A table of live objects by id. Whatever crosses the console's interfaces as a number (a cookie, a
// task group text, the contents of an internal data-object format) is such an id, never an address:
// an id that is stale or made up finds nothing instead of a freed or foreign object.
//
// Ids start at 1 and are never reused while the table lives (0 means "none"). Not thread-safe: the
// console and the snap-ins use it on the console's thread. The table does not own the objects.

#include <cstdint>
#include <map>

namespace qvnx::console {

template <class T>
class LiveTable {
 public:
  uint32_t Add(T* object) {
    if (++last_ == 0) ++last_;
    objects_[last_] = object;
    return last_;
  }
  void Remove(uint32_t id) { objects_.erase(id); }
  T* Find(uint64_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  }
  size_t size() const { return objects_.size(); }

 private:
  std::map<uint64_t, T*> objects_;
  uint32_t last_ = 0;
};

}  // namespace qvnx::console
