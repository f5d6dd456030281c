#pragma once
// The frame of a snap-in library's component (one per console view; each library's CComponent derives
// from CComponentBase): reference counting, QueryInterface for IComponent (also as IUnknown),
// IExtendContextMenu, IExtendPropertySheet2 and ISnapinHelp2 (and what QueryExtraInterface adds; E_FAIL
// without an out pointer), the console of the view, and the calls every library hands to its component
// data (QueryDataObject, CompareObjects). The component holds a reference on its component data.

#include "common/snapin/com_object.h"
#include "common/snapin/module.h"
#include "platform/console/mmc.h"

namespace snapin {

// Made with no reference: the first QueryInterface takes it.
class CComponentBase : public SnapinObject<IComponent, IID_IComponent>, private ObjectCounted {
 public:
  explicit CComponentBase(IComponentData* parent);

  HRESULT QueryInterface(const IID& iid, void** out) override;

  // IComponent: keeps a reference on the view's console until Destroy.
  HRESULT Initialize(IConsole* console) override;
  HRESULT Destroy(MMC_COOKIE cookie) override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) override;
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;
  // IExtendPropertySheet2
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }
  // ISnapinHelp2: the component names no topic of its own (null path, S_OK).
  HRESULT GetHelpTopic(LPOLESTR* path) override;
  HRESULT GetLinkedTopics(LPOLESTR*) override { return S_FALSE; }

 protected:
  ~CComponentBase() override;
  // Another interface the component answers (null: none).
  virtual void* QueryExtraInterface(const IID&) { return nullptr; }

  IConsole* console_ = nullptr;

 private:
  IComponentData* parent_;  // holds a reference
};

}  // namespace snapin
