#pragma once
// Small helpers for the console's calls into snap-ins: one interface of an object, a task-memory text
// taken over, and what a data object answers for a clipboard format.

#include <cstddef>
#include <string>

#include "platform/console/mmc.h"

namespace qvnx::console {

// The object's interface `iid` (a reference the caller releases), or null.
template <class T>
T* Query(IUnknown* object, const IID& iid) {
  T* out = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out)))) return nullptr;
  return out;
}

// Takes a task-memory text: its content, and the memory freed.
std::string TakeText(LPOLESTR text);

// The bytes a data object answers for a format ("" when it does not); `size` is the block's first size.
std::string FormatBytes(IDataObject* data, const char* format, size_t size);

// The node type a data object answers (CCF_NODETYPE), or GUID_NULL.
GUID NodeTypeOf(IDataObject* data);

// The node type and display name a data object answers, which tell one object from another.
std::string ObjectIdentity(IDataObject* data);

}  // namespace qvnx::console
