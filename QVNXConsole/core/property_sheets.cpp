/*
 * Keeps the open property sheets in a map by key and ties each one to the COM objects that made
 * its pages. Open builds a sheet by offering it to the owner and then to the extensions registered
 * for the node type; Adopt takes over a finished sheet under a generated key. Both kinds end in
 * Release, through Close or the destructor. Callers get raw model pointers, which are valid until
 * the sheet is closed.
 */
#include "QVNXConsole/core/property_sheets.h"

#include "QVNXConsole/core/callbacks.h"
#include "QVNXConsole/core/snapin_calls.h"

namespace qvnx::console {

PropertySheets::PropertySheets(ExtensionManager& extensions, std::function<void()> changed)
    : extensions_(extensions), changed_(std::move(changed)) {}

// Sheets still open are released without calling changed_, unlike CloseAll, which reports each
// one.
PropertySheets::~PropertySheets() {
  for (auto& [key, sheet] : sheets_) Release(sheet);
}

void PropertySheets::Release(OpenSheet& sheet) {
  sheet.model.reset();  // the pages go before the objects that made them
  for (IUnknown* ext : sheet.extensions) ext->Release();
  sheet.extensions.clear();
}

PropertySheetModel* PropertySheets::Open(const std::string& key, const std::string& title, SnapIn* owner,
                                         IDataObject* data, const GUID& node_type, bool* existing) {
  // existing is written on reuse alone, so the caller sets it to false beforehand. The other
  // arguments are ignored when the key already has a sheet.
  if (auto it = sheets_.find(key); it != sheets_.end()) {
    if (existing != nullptr) *existing = true;
    return it->second.model.get();
  }
  OpenSheet sheet;
  // The owner is captured as a plain pointer, so it must outlive the sheet.
  sheet.model = std::make_unique<PropertySheetModel>(title, [owner](LPARAM param) {
    // The change is reported; what the snap-in does with it is its own affair.
    if (owner != nullptr && owner->data) (void)owner->data->Notify(nullptr, MMCN_PROPERTY_CHANGE, 0, param);
  });
  auto* callback = new SheetCallback(sheet.model.get());
  callback->AddRef();
  auto offer = [&](IUnknown* object) {
    if (IExtendPropertySheet2* pages = Query<IExtendPropertySheet2>(object, IID_IExtendPropertySheet2)) {
      if (pages->QueryPagesFor(data) == S_OK) {
        // A failing snap-in adds no pages (the sheet shows the others).
        (void)pages->CreatePropertyPages(callback, sheet.model->notify_handle(), data);
      }
      pages->Release();
    }
  };
  if (owner != nullptr) offer(owner->data.get());
  for (const CLSID& clsid : extensions_.Extensions(node_type, ExtensionKind::kPropertySheet)) {
    IUnknown* ext = nullptr;
    if (SUCCEEDED(extensions_.CreateInstance(clsid, IID_IUnknown, reinterpret_cast<void**>(&ext))) && ext) {
      offer(ext);
      // Kept even when it offered no pages; the reference from CreateInstance is dropped in
      // Release.
      sheet.extensions.push_back(ext);
    }
  }
  callback->Release();
  if (sheet.model->page_count() == 0) {
    Release(sheet);
    return nullptr;
  }
  sheet.model->Start();
  // Moving the unique_ptr into the map leaves the model at the same address, so this pointer stays
  // good.
  PropertySheetModel* model = sheet.model.get();
  sheets_[key] = std::move(sheet);
  changed_();
  return model;
}

PropertySheetModel* PropertySheets::Adopt(IDataObject* data, std::unique_ptr<PropertySheetModel> model,
                                          std::vector<IUnknown*> extensions) {
  OpenSheet sheet;
  sheet.model = std::move(model);
  sheet.extensions = std::move(extensions);
  sheet.identity = ObjectIdentity(data);
  PropertySheetModel* shown = sheet.model.get();
  // The counter gives "p:1", then "p:2", so two adopted sheets for one object do not replace each
  // other.
  sheets_["p:" + std::to_string(++adopted_)] = std::move(sheet);
  return shown;
}

PropertySheetModel* PropertySheets::FindFor(IDataObject* data) {
  const std::string identity = ObjectIdentity(data);
  for (auto& [key, sheet] : sheets_) {
    // Only Adopt fills in identity, so sheets made by Open are passed over here.
    if (!sheet.identity.empty() && sheet.identity == identity) return sheet.model.get();
  }
  return nullptr;
}

void PropertySheets::Close(PropertySheetModel* model) {
  for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
    if (it->second.model.get() != model) continue;
    // The entry leaves the map before its pages are destroyed, so code run by their destructors or
    // by changed_ no longer finds the sheet.
    OpenSheet sheet = std::move(it->second);
    sheets_.erase(it);
    Release(sheet);
    changed_();
    return;
  }
}

void PropertySheets::CloseAll() {
  while (!sheets_.empty()) Close(sheets_.begin()->second.model.get());
}

}  // namespace qvnx::console
