#pragma once
// The frame of a snap-in library's component data (each library's CComponentData derives from
// CComponentDataBase): reference counting and QueryInterface for IComponentData, IExtendContextMenu,
// IExtendPropertySheet2 and ISnapinHelp2. The library answers the rest: its nodes, menu items, pages
// and help file.

#include <atomic>

#include "common/snapin/module.h"
#include "platform/console/mmc.h"

namespace snapin {

class CComponentDataBase : public IComponentData,
                           public IExtendContextMenu,
                           public IExtendPropertySheet2,
                           public ISnapinHelp2,
                           private ObjectCounted {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // IExtendPropertySheet2
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }
  // ISnapinHelp2
  HRESULT GetLinkedTopics(LPOLESTR*) override { return S_FALSE; }

 protected:
  ~CComponentDataBase() override = default;

 private:
  std::atomic<ULONG> refs_{0};
};

}  // namespace snapin
