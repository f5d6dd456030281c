#pragma once
// The component (CComponent): one per console view, in charge of the result pane and the taskpad.
// Calls are delegated to the node behind the data object, or for the taskpad calls to the node whose
// cookie the task group text carries (in hexadecimal); without a node they answer S_FALSE.

#include <string>

#include "QVNXAdmin/module.h"
#include "common/snapin/component.h"

namespace qvnxadmin {

class CComponentData;
class CDelegationBase;

class CComponent : public snapin::CComponentBase, public IExtendTaskPad {
 public:
  explicit CComponent(CComponentData* parent);

  // IUnknown (the frame's, also as IExtendTaskPad)
  HRESULT QueryInterface(const IID& iid, void** out) override { return CComponentBase::QueryInterface(iid, out); }
  ULONG AddRef() override { return CComponentBase::AddRef(); }
  ULONG Release() override { return CComponentBase::Release(); }

  // IComponent
  HRESULT Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) override;
  HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view, LONG* options) override;
  HRESULT GetDisplayInfo(RESULTDATAITEM* item) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) override;
  HRESULT Command(LONG command_id, IDataObject* data) override;
  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) override;
  HRESULT QueryPagesFor(IDataObject* data) override;
  // IExtendTaskPad
  HRESULT TaskNotify(IDataObject* data, LPARAM arg, LPARAM param) override;
  HRESULT EnumTasks(IDataObject* data, LPOLESTR group, IEnumTASK** out) override;
  HRESULT GetTitle(LPOLESTR group, LPOLESTR* title) override;
  HRESULT GetDescriptiveText(LPOLESTR group, LPOLESTR* text) override;
  HRESULT GetBackground(LPOLESTR group, MMC_TASK_DISPLAY_OBJECT* background) override;
  HRESULT GetListPadInfo(LPOLESTR group, MMC_LISTPAD_INFO* info) override;

  IEnumTASK* last_enumerator() const { return last_enum_; }

 private:
  void* QueryExtraInterface(const IID& iid) override;

  IEnumTASK* last_enum_ = nullptr;  // no reference
  std::u16string display_text_;
};

// The node named by a taskpad group text: the text read as an unsigned hexadecimal number; 0 (also for
// a text that is no number) or a cookie without a live node gives null.
CDelegationBase* NodeFromTaskGroup(LPCOLESTR group);

}  // namespace qvnxadmin
