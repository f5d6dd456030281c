#pragma once
// The local server's classes in the shared object model (platform/com). Each class serves one
// interface of common/rpc/qvnx_interfaces.h; ComInterface<I> is that interface together with IUnknown,
// and it is what QueryInterface hands out for the interface's IID (and for IID_IUnknown).
//
// Reference counts change atomically: calls arrive on the RPC server's connection threads.

#include "common/rpc/qvnx_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/unknown.h"

template <class Interface>
class ComInterface : public IUnknown, public Interface {};

// An object that serves `Interface` under `OwnIid`: made with a count of 1, destroyed by the Release
// that takes the count to 0. QueryInterface answers E_POINTER without an out pointer; for IID_IUnknown
// or `OwnIid` it hands out the object and adds a reference; otherwise it stores null and answers
// E_NOINTERFACE.
template <class Interface, const IID& OwnIid>
class ComObject : public qvnx::com::Object<E_POINTER, qvnx::com::Implements<ComInterface<Interface>, OwnIid>> {
 protected:
  ComObject() : ComObject::Object(1) {}
  ~ComObject() override = default;
};
