#pragma once
// The object model every component shares, the connector service's local server and the console with
// its snap-in libraries alike: reference-counted objects that answer QueryInterface by interface id,
// and the class factory that makes them.
//
// Contract of every object: an interface not offered answers E_NOINTERFACE (with the out pointer set to
// null); a successful QueryInterface adds a reference; Release destroys the object when the count
// reaches zero. What a null out pointer answers is each object's own contract. The layout (the virtual
// functions and their order) is the one snap-in libraries are built against.

#include <cstdint>

#include "platform/base/hresult.h"
#include "platform/com/com_errors.h"
#include "platform/com/guid.h"

inline constexpr IID IID_IUnknown = qvnx::com::GuidLiteral("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = qvnx::com::GuidLiteral("{00000001-0000-0000-C000-000000000046}");

class IUnknown {
 public:
  [[nodiscard]] virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  // The new count.
  virtual uint32_t AddRef() = 0;
  // The new count; the object is destroyed when it reaches 0.
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // CLASS_E_NOAGGREGATION for a non-null outer; otherwise a new object handed out as `iid`.
  [[nodiscard]] virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  [[nodiscard]] virtual HRESULT LockServer(int32_t lock) = 0;
};
