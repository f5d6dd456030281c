#pragma once
// The component of the recipient management snap-in (CComponent): one per console view. The library
// has no nodes and no result items of its own, so it answers the console's notifications with S_FALSE,
// adds no pages and no menu items and gives no view type.

#include <atomic>

#include "common/snapin/module.h"
#include "platform/console/mmc.h"

namespace qvnxrecipmgmt {

class CComponentData;

class CComponent : public IComponent,
                   public IExtendContextMenu,
                   public IExtendPropertySheet2,
                   public ISnapinHelp2,
                   private snapin::ObjectCounted {
 public:
  explicit CComponent(CComponentData* parent);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // IComponent
  HRESULT Initialize(IConsole* console) override;
  HRESULT Notify(IDataObject*, MMC_NOTIFY_TYPE, LPARAM, LPARAM) override { return S_FALSE; }
  HRESULT Destroy(MMC_COOKIE) override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) override;
  HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view, LONG* options) override;
  HRESULT GetDisplayInfo(RESULTDATAITEM*) override { return S_OK; }
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject*, IContextMenuCallback*, LONG*) override { return S_FALSE; }
  HRESULT Command(LONG, IDataObject*) override { return S_FALSE; }
  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback*, LONG_PTR, IDataObject*) override { return S_FALSE; }
  HRESULT QueryPagesFor(IDataObject*) override { return S_FALSE; }
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }
  // ISnapinHelp2
  HRESULT GetHelpTopic(LPOLESTR* path) override;
  HRESULT GetLinkedTopics(LPOLESTR*) override { return S_FALSE; }

 private:
  ~CComponent() override;
  std::atomic<ULONG> refs_{0};
  CComponentData* parent_;  // holds a reference
  IConsole* console_ = nullptr;
};

}  // namespace qvnxrecipmgmt
