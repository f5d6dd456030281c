#pragma once
// The component of the recipient management snap-in (CComponent): one per console view. The library
// has no nodes and no result items of its own, so it answers the console's notifications with S_FALSE,
// adds no pages and no menu items and gives no view type. The rest is the frame's
// (common/snapin/component.h).

#include "common/snapin/component.h"

namespace qvnxrecipmgmt {

class CComponentData;

class CComponent : public snapin::CComponentBase {
 public:
  explicit CComponent(CComponentData* parent);

  // IComponent
  HRESULT Notify(IDataObject*, MMC_NOTIFY_TYPE, LPARAM, LPARAM) override { return S_FALSE; }
  HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view, LONG* options) override;
  HRESULT GetDisplayInfo(RESULTDATAITEM*) override { return S_OK; }
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject*, IContextMenuCallback*, LONG*) override { return S_FALSE; }
  HRESULT Command(LONG, IDataObject*) override { return S_FALSE; }
  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback*, LONG_PTR, IDataObject*) override { return S_FALSE; }
  HRESULT QueryPagesFor(IDataObject*) override { return S_FALSE; }
};

}  // namespace qvnxrecipmgmt
