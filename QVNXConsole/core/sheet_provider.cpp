/*
 * Builds one property sheet in steps and then gives it away. CreatePropertySheet makes the model,
 * AddPrimaryPages and AddExtensionPages fill it through AddPagesOf, and Show starts it and moves
 * it to the ConsoleCore. The steps share model_: while it is null, before creation and again after
 * Show, the page calls and Show answer E_UNEXPECTED.
 */
#include "QVNXConsole/core/sheet_provider.h"

#include "QVNXConsole/core/callbacks.h"
#include "QVNXConsole/core/console_core.h"
#include "QVNXConsole/core/snapin_calls.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

SheetProvider::~SheetProvider() {
  // The model goes first, while the extensions that made its pages are still referenced.
  model_.reset();
  for (IUnknown* ext : extensions_) ext->Release();
}

HRESULT SheetProvider::CreatePropertySheet(LPCOLESTR title, BOOL property_sheet, MMC_COOKIE, IDataObject* data,
                                           DWORD) {
  if (model_ || !property_sheet) return E_UNEXPECTED;  // one sheet per provider; no wizards
  title_ = WideToAnsi(WideView(title));
  data_.reset(data);
  // The model's callback is made before the primary snap-in is known, so it captures a shared
  // holder that is still empty. AddPrimaryPages fills it later, and the holder outlives this
  // provider along with the sheet.
  primary_ = std::make_shared<ComPtr<IComponentData>>();
  model_ = std::make_unique<PropertySheetModel>(title_, [primary = primary_](LPARAM param) {
    // The change is reported; what the snap-in does with it is its own affair.
    if (*primary) (void)(*primary)->Notify(nullptr, MMCN_PROPERTY_CHANGE, 0, param);
  });
  return S_OK;
}

HRESULT SheetProvider::FindPropertySheet(MMC_COOKIE, IComponent*, IDataObject* data) {
  return core_ != nullptr && core_->FindSheetFor(data) != nullptr ? S_OK : S_FALSE;
}

HRESULT SheetProvider::AddPagesOf(IUnknown* object, LONG_PTR handle) {
  IExtendPropertySheet2* pages = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(IID_IExtendPropertySheet2, reinterpret_cast<void**>(&pages)))) {
    return E_NOINTERFACE;
  }
  HRESULT hr = pages->QueryPagesFor(data_.get());
  // Another success code, such as S_FALSE for an object without pages, goes back unchanged and no
  // pages are made.
  if (hr == S_OK) {
    auto* callback = new SheetCallback(model_.get());
    callback->AddRef();
    hr = pages->CreatePropertyPages(callback, handle, data_.get());
    callback->Release();
  }
  pages->Release();
  return hr;
}

HRESULT SheetProvider::AddPrimaryPages(IUnknown* snapin, BOOL create_handle, LONG_PTR, BOOL) {
  if (!model_) return E_UNEXPECTED;
  IComponentData* data = nullptr;
  if (snapin != nullptr && SUCCEEDED(snapin->QueryInterface(IID_IComponentData, reinterpret_cast<void**>(&data)))) {
    primary_->attach(data);
  }
  // Without create_handle the pages get 0 and so have no handle to report changes on.
  return AddPagesOf(snapin, create_handle ? model_->notify_handle() : 0);
}

HRESULT SheetProvider::AddExtensionPages() {
  if (!model_ || core_ == nullptr) return E_UNEXPECTED;
  for (const CLSID& clsid : core_->extensions().Extensions(NodeTypeOf(data_.get()), ExtensionKind::kPropertySheet)) {
    IUnknown* ext = nullptr;
    if (SUCCEEDED(core_->extensions().CreateInstance(clsid, IID_IUnknown, reinterpret_cast<void**>(&ext))) && ext) {
      // An extension without pages for this item adds none; the sheet shows the others.
      (void)AddPagesOf(ext, model_->notify_handle());
      // The reference is kept even when no pages came; Show passes it on with the sheet.
      extensions_.push_back(ext);
    }
  }
  return S_OK;
}

HRESULT SheetProvider::Show(LONG_PTR, int page) {
  if (!model_ || core_ == nullptr) return E_UNEXPECTED;
  // The model stays after this refusal, so pages can still be added and Show called again.
  if (model_->page_count() == 0) return E_FAIL;
  model_->Start();
  // Just after Start the first page has nothing to refuse; a page number out of range keeps the first.
  (void)model_->SetActive(page);
  core_->AdoptSheet(data_.get(), std::move(model_), std::move(extensions_));
  // A moved-from vector has no guaranteed content; clearing it keeps the destructor from releasing
  // references the console now holds.
  extensions_.clear();
  return S_OK;
}

}  // namespace qvnx::console
