#pragma once
// The object model as a snap-in library's objects use it: the base of its component data and
// component objects, and making a new object and handing out one of its interfaces.

#include <new>
#include <utility>

#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace snapin {

// IUnknown of a snap-in's component data or component: `Primary` (also as IUnknown), then
// IExtendContextMenu, IExtendPropertySheet2 and ISnapinHelp2; E_FAIL without an out pointer.
template <class Primary, const IID& PrimaryIid>
using SnapinObject = qvnx::com::Object<E_FAIL, qvnx::com::Implements<Primary, PrimaryIid>,
                                       qvnx::com::Implements<IExtendContextMenu, IID_IExtendContextMenu>,
                                       qvnx::com::Implements<IExtendPropertySheet2, IID_IExtendPropertySheet2>,
                                       qvnx::com::Implements<ISnapinHelp2, IID_ISnapinHelp2>>;

// A new T(args...) handed out as `iid` in *out: E_POINTER without an out pointer, E_OUTOFMEMORY when
// it cannot be made, else T's QueryInterface.
template <class T, class... Args>
[[nodiscard]] HRESULT CreateObject(const IID& iid, void** out, Args&&... args) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object == nullptr) return E_OUTOFMEMORY;
  return object->QueryInterface(iid, out);
}

}  // namespace snapin
