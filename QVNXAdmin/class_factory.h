#pragma once
// The class factory of the library's two creatable classes: kind 0 makes the component data
// (component_data.h), kind 1 the about object (snapin_about.h). LockServer counts server locks.

#include <atomic>

#include "QVNXAdmin/module.h"
#include "platform/console/unknown.h"

namespace qvnxadmin {

class CClassFactory : public IClassFactory, private ObjectCounted {
 public:
  enum Kind { kSnapin = 0, kAbout = 1 };
  explicit CClassFactory(Kind kind) : kind_(kind) {}

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ~CClassFactory() override = default;
  std::atomic<ULONG> refs_{0};
  Kind kind_;
};

}  // namespace qvnxadmin
