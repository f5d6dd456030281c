#pragma once
// A property sheet as the console opens it for a node, without widgets: the node's CreatePropertyPages
// fills a PropertySheetModel, and the property changes its pages report reach the node's
// OnPropertyChange (as the component data delivers MMCN_PROPERTY_CHANGE).

#include <memory>

#include "QVNXAdmin/delegation_base.h"
#include "QVNXConsole/core/property_sheet.h"

namespace qvnxadmin::test_support {

class SheetHost : public IPropertySheetCallback {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddPage(HPROPSHEETPAGE page) override {
    model->AddPage(std::unique_ptr<PropertyPage>(page));
    return S_OK;
  }
  HRESULT RemovePage(HPROPSHEETPAGE) override { return E_NOTIMPL; }

  // Opens the node's sheet on its first page.
  HRESULT Open(CDelegationBase& node) {
    model = std::make_unique<qvnx::console::PropertySheetModel>("Connector", [](LPARAM p) {
      if (CDelegationBase* n = CDelegationBase::FromCookie(p)) n->OnPropertyChange();
    });
    const HRESULT hr = node.CreatePropertyPages(this, model->notify_handle(), nullptr);
    if (model->page_count() > 0) model->Start();
    return hr;
  }

  std::unique_ptr<qvnx::console::PropertySheetModel> model;
};

}  // namespace qvnxadmin::test_support
