#pragma once
// The frame of a snap-in library's component data (each library's CComponentData derives from
// CComponentDataBase): reference counting and QueryInterface for IComponentData (also as IUnknown),
// IExtendContextMenu, IExtendPropertySheet2 and ISnapinHelp2 (E_FAIL without an out pointer); made with
// no reference. The library answers the rest: its nodes, menu items, pages and help file.

#include "common/snapin/com_object.h"
#include "common/snapin/module.h"
#include "platform/console/mmc.h"

namespace snapin {

class CComponentDataBase : public SnapinObject<IComponentData, IID_IComponentData>, private ObjectCounted {
 public:
  // IExtendPropertySheet2
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }
  // ISnapinHelp2
  HRESULT GetLinkedTopics(LPOLESTR*) override { return S_FALSE; }

 protected:
  CComponentDataBase() : Object(0) {}
  ~CComponentDataBase() override = default;
};

}  // namespace snapin
