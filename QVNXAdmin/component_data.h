#pragma once
// The component data (CComponentData): one per snap-in instance, in charge of the scope tree. It
// extends the connectors container: when the console expands one, it finds the connectors there and
// inserts a node for each, which it owns until it is destroyed. Every other call is delegated to the
// node behind the data object (delegation_base.h); without a node it answers S_FALSE.

#include <memory>
#include <string>
#include <vector>

#include "QVNXAdmin/delegation_base.h"
#include "QVNXAdmin/module.h"
#include "common/snapin/component_data.h"

namespace qvnxadmin {

class CComponentData : public snapin::CComponentDataBase {
 public:
  CComponentData() = default;

  // IComponentData
  HRESULT Initialize(IUnknown* console) override;
  HRESULT CreateComponent(IComponent** out) override;
  HRESULT Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) override;
  HRESULT Destroy() override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) override;
  HRESULT GetDisplayInfo(SCOPEDATAITEM* item) override;
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) override;
  HRESULT Command(LONG command_id, IDataObject* data) override;
  // IExtendPropertySheet2
  HRESULT CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) override;
  HRESULT QueryPagesFor(IDataObject* data) override;
  // ISnapinHelp2
  HRESULT GetHelpTopic(LPOLESTR* path) override;

  IConsole* console() const { return console_; }
  size_t node_count() const { return nodes_.size(); }

 private:
  ~CComponentData() override;
  [[nodiscard]] HRESULT ExpandConnectors(IDataObject* data, HSCOPEITEM parent);
  void InsertGatewayNode(const std::string& ads_path, HSCOPEITEM parent);

  IConsole* console_ = nullptr;
  IConsoleNameSpace* name_space_ = nullptr;
  std::vector<std::unique_ptr<CDelegationBase>> nodes_;
  std::u16string display_text_;  // the text last handed out by GetDisplayInfo
};

// The help file of the snap-in: the directory of the library's registered path + "/QuorvaneEX.chm".
std::string HelpFilePath();

}  // namespace qvnxadmin
