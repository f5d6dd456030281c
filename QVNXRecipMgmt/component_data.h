#pragma once
// The component data of the recipient management snap-in (CComponentData): an extension of the
// directory's containers and organizational units that inserts no nodes. It offers "Text Messaging
// Device" under New on their menus; the command creates a device contact (CreateDeviceContact) and
// opens a sheet on it, whose device page this object adds (CreatePropertyPages, only while a contact
// is pending).

#include <string>

#include "common/snapin/component_data.h"

namespace qvnxrecipmgmt {

class CDlgNewPager;

class CComponentData : public snapin::CComponentDataBase {
 public:
  CComponentData() = default;

  // IComponentData
  HRESULT Initialize(IUnknown* console) override;
  HRESULT CreateComponent(IComponent** out) override;
  HRESULT Notify(IDataObject*, MMC_NOTIFY_TYPE, LPARAM, LPARAM) override { return S_FALSE; }
  HRESULT Destroy() override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) override;
  HRESULT GetDisplayInfo(SCOPEDATAITEM*) override { return S_FALSE; }
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;
  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) override;
  HRESULT QueryPagesFor(IDataObject*) override { return S_OK; }
  // ISnapinHelp2
  HRESULT GetHelpTopic(LPOLESTR* path) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) override;
  HRESULT Command(LONG command_id, IDataObject* data) override;

  // Creates the device contact in the container of the last menu and opens its sheet (device_creation.cpp).
  void CreateDeviceContact(IDataObject* data);
  void ShowDevicePropertySheet(IDataObject* data);
  void Trace(const std::string& line) const;

  const std::string& container_path() const { return container_path_; }
  int trace_flag() const { return trace_; }

 private:
  ~CComponentData() override;
  void ShowError(uint32_t code, const std::string& message) const;

  IConsoleNameSpace* name_space_ = nullptr;
  IConsole* console_ = nullptr;
  std::string container_path_;
  int trace_ = 0;
};

// The console of the last Initialize (the creation's error boxes go through it), or null.
IConsole* LibraryConsole();

}  // namespace qvnxrecipmgmt
