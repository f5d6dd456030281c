#pragma once
// The object model of the local server's classes: IUnknown (QueryInterface, AddRef, Release) and
// IClassFactory, as the four classes and their factories implement them. Each class serves one
// interface of common/rpc/qvnx_interfaces.h; ComInterface<I> is that interface together with IUnknown,
// and it is what QueryInterface hands out for the interface's IID (and for IID_IUnknown).
//
// Reference counts change atomically: calls arrive on the RPC server's connection threads.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "QVNXGateway/com/class_ids.h"
#include "platform/base/hresult.h"

// {00000000-0000-0000-C000-000000000046} and {00000001-0000-0000-C000-000000000046}.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
 public:
  // For IID_IUnknown or the object's own interface: stores the object, adds a reference, S_OK.
  // Otherwise stores null and returns E_NOINTERFACE.
  virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
  // The new count.
  virtual uint32_t AddRef() = 0;
  // The new count; the object is destroyed when it reaches 0.
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // CLASS_E_NOAGGREGATION for a non-null outer, E_OUTOFMEMORY when the object cannot be made; otherwise
  // the new object's QueryInterface result for `riid` (the object is released once, so it lives on
  // only through what QueryInterface handed out).
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) = 0;
  // S_OK; the service's life does not depend on it.
  virtual HRESULT LockServer(int lock) = 0;
};

template <class Interface>
class ComInterface : public IUnknown, public Interface {};

// IUnknown of an object that serves `Interface` under `OwnIid`: made with a count of 1, destroyed by the
// Release that takes the count to 0.
template <class Interface, const IID& OwnIid>
class ComObject : public ComInterface<Interface> {
 public:
  HRESULT QueryInterface(const IID& riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!(riid == IID_IUnknown) && !(riid == OwnIid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ComInterface<Interface>*>(this);
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
  uint32_t Release() override {
    uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() override = default;

 private:
  std::atomic<uint32_t> m_refs{1};
};

// Reads the braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal in any case); false
// for anything else.
bool StringToGUID(std::string_view text, GUID& guid);
