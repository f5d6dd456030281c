#pragma once
// The component (CComponent): one per console view, in charge of the result pane and the taskpad.
// Calls are delegated to the node behind the data object, or for the taskpad calls to the node whose
// cookie the task group text carries (in hexadecimal); without a node they answer S_FALSE.

#include <atomic>
#include <string>

#include "QVNXAdmin/module.h"
#include "platform/console/mmc.h"

namespace qvnxadmin {

class CComponentData;
class CDelegationBase;

class CComponent : public IComponent,
                   public IExtendContextMenu,
                   public IExtendPropertySheet2,
                   public ISnapinHelp2,
                   public IExtendTaskPad,
                   private ObjectCounted {
 public:
  explicit CComponent(CComponentData* parent);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // IComponent
  HRESULT Initialize(IConsole* console) override;
  HRESULT Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) override;
  HRESULT Destroy(MMC_COOKIE cookie) override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) override;
  HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view, LONG* options) override;
  HRESULT GetDisplayInfo(RESULTDATAITEM* item) override;
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) override;
  HRESULT Command(LONG command_id, IDataObject* data) override;
  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) override;
  HRESULT QueryPagesFor(IDataObject* data) override;
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }
  // ISnapinHelp2
  HRESULT GetHelpTopic(LPOLESTR* path) override;
  HRESULT GetLinkedTopics(LPOLESTR*) override { return S_FALSE; }
  // IExtendTaskPad
  HRESULT TaskNotify(IDataObject* data, LPARAM arg, LPARAM param) override;
  HRESULT EnumTasks(IDataObject* data, LPOLESTR group, IEnumTASK** out) override;
  HRESULT GetTitle(LPOLESTR group, LPOLESTR* title) override;
  HRESULT GetDescriptiveText(LPOLESTR group, LPOLESTR* text) override;
  HRESULT GetBackground(LPOLESTR group, MMC_TASK_DISPLAY_OBJECT* background) override;
  HRESULT GetListPadInfo(LPOLESTR group, MMC_LISTPAD_INFO* info) override;

  IEnumTASK* last_enumerator() const { return last_enum_; }

 private:
  ~CComponent() override;

  std::atomic<ULONG> refs_{0};
  CComponentData* parent_;  // holds a reference
  IConsole* console_ = nullptr;
  IEnumTASK* last_enum_ = nullptr;  // no reference
  std::u16string display_text_;
};

// The node named by a taskpad group text: the text read as an unsigned hexadecimal number; 0 (also for
// a text that is no number) or a cookie without a live node gives null.
CDelegationBase* NodeFromTaskGroup(LPCOLESTR group);

}  // namespace qvnxadmin
