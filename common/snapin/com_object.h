#pragma once
// Pieces of IUnknown shared by the frame objects of the snap-in libraries: answering QueryInterface
// from a table of the object's interfaces, and making a new object and handing out one interface.

#include <initializer_list>
#include <new>
#include <utility>

#include "platform/console/unknown.h"

namespace snapin {

struct InterfaceEntry {
  const IID* iid;
  void* pointer;  // the object as that interface
};

// QueryInterface over `entries`: E_FAIL without an out pointer, IID_IUnknown gives the first entry, an
// interface not in the table E_NOINTERFACE; an answer adds a reference to `self`.
HRESULT AnswerInterface(IUnknown* self, std::initializer_list<InterfaceEntry> entries, const IID& iid, void** out);

// A new T(args...) handed out as `iid` in *out: E_POINTER without an out pointer, E_OUTOFMEMORY when
// it cannot be made, else T's QueryInterface.
template <class T, class... Args>
HRESULT CreateObject(const IID& iid, void** out, Args&&... args) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object == nullptr) return E_OUTOFMEMORY;
  return object->QueryInterface(iid, out);
}

}  // namespace snapin
