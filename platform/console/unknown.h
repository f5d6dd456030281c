#pragma once
// The object model the console and its snap-ins share: reference-counted objects that answer
// QueryInterface by interface id, and the class factory of an in-process server.
//
// Contract of every object: QueryInterface with a null out pointer answers E_POINTER (the snap-ins
// answer as their own contracts say), an interface not offered E_NOINTERFACE; a successful QueryInterface
// adds a reference; Release destroys the object when the count reaches zero. Objects are used on the
// console's one thread.

#include <cstdint>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"

using ULONG = uint32_t;
using BOOL = int32_t;
using LONG = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using LPARAM = intptr_t;
using LONG_PTR = intptr_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
 public:
  [[nodiscard]] virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  [[nodiscard]] virtual HRESULT LockServer(BOOL lock) = 0;
};

// The four functions an in-process server library exports with C linkage, under these names.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

// Releases and clears an interface pointer (does nothing for null).
template <class T>
void SafeRelease(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// Holds one reference to an interface, released when the holder goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { SafeRelease(p_); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The address to receive a new reference (the old one is released first).
  T** put() {
    SafeRelease(p_);
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  // Takes a reference the caller already owns.
  void attach(T* p) {
    SafeRelease(p_);
    p_ = p;
  }
  // Adds a reference of its own.
  void reset(T* p) {
    if (p != nullptr) p->AddRef();
    SafeRelease(p_);
    p_ = p;
  }

 private:
  T* p_ = nullptr;
};
