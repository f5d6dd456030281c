#pragma once
// AddRef and Release of an object that implements one interface (derived from IUnknown): the count
// changes atomically, since objects may be called from several threads, and the Release that takes it
// to 0 deletes the object.

#include <atomic>
#include <cstdint>

#include "platform/com/unknown.h"

namespace qvnx::com {

template <class Interface>
class RefCounted : public Interface {
 public:
  uint32_t AddRef() override { return refs_.fetch_add(1) + 1; }
  uint32_t Release() override {
    const uint32_t left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The count a new object starts with: 1 when its maker holds the first reference, 0 when the first
  // QueryInterface takes it.
  explicit RefCounted(uint32_t initial) : refs_(initial) {}
  ~RefCounted() override = default;

 private:
  std::atomic<uint32_t> refs_;
};

}  // namespace qvnx::com
