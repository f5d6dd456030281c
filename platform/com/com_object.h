#pragma once
// IUnknown, written once for every object: an object derives from
//   Object<NullOut, Implements<IFirst, IID_IFirst>, Implements<ISecond, IID_ISecond>, ...>
// and writes only its interfaces' own methods.
//
// QueryInterface answers NullOut for a null out pointer (each object's own contract: E_POINTER or
// E_FAIL); otherwise it stores the object as the interface listed under the id asked for, IID_IUnknown
// giving the first one listed, adds a reference and answers S_OK, or stores null and answers
// E_NOINTERFACE. AddRef and Release change the count atomically, since objects may be called from
// several threads, and the Release that takes it to 0 deletes the object.

#include <atomic>
#include <cstdint>
#include <tuple>

#include "platform/com/unknown.h"

namespace qvnx::com {

// One interface an object answers, and the id it answers it under.
template <class Interface, const IID& Iid>
struct Implements {
  using type = Interface;
  static constexpr const IID& iid = Iid;
};

template <HRESULT NullOut, class... Implemented>
class Object : public Implemented::type... {
  static_assert(sizeof...(Implemented) > 0, "an object implements at least one interface");
  using First = std::tuple_element_t<0, std::tuple<typename Implemented::type...>>;

 public:
  [[nodiscard]] HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return NullOut;
    *out = Find(iid);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return refs_.fetch_add(1) + 1; }
  uint32_t Release() override {
    const uint32_t left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The count a new object starts with: 1 when its maker holds the first reference, 0 when the first
  // QueryInterface takes it.
  explicit Object(uint32_t initial) : refs_(initial) {}
  ~Object() override = default;

 private:
  // The object as the interface listed under `iid` (null: none).
  void* Find(const IID& iid) {
    if (iid == IID_IUnknown) return static_cast<First*>(this);
    void* found = nullptr;
    (void)((iid == Implemented::iid ? (found = static_cast<typename Implemented::type*>(this), true) : false) || ...);
    return found;
  }

  std::atomic<uint32_t> refs_;
};

}  // namespace qvnx::com
