/*
 * Ties a component to its component data, referenced from construction to destruction and asked to
 * answer the data object calls, and to its console, referenced from Initialize on.
 */
#include "common/snapin/component.h"

namespace snapin {

CComponentBase::CComponentBase(IComponentData* parent) : Object(0), parent_(parent) { parent_->AddRef(); }

CComponentBase::~CComponentBase() {
  SafeRelease(console_);
  parent_->Release();
}

HRESULT CComponentBase::QueryInterface(const IID& iid, void** out) {
  if (out != nullptr) {
    // Extra interfaces are asked first, so a derived class can also replace a standard answer. The
    // pointer must come back uncounted, since AddRef follows.
    if (void* extra = QueryExtraInterface(iid)) {
      *out = extra;
      AddRef();
      return S_OK;
    }
  }
  return Object::QueryInterface(iid, out);
}

HRESULT CComponentBase::Initialize(IConsole* console) {
  // The new reference is taken before the old one is dropped, so passing the same console again
  // cannot destroy it in between.
  if (console != nullptr) console->AddRef();
  SafeRelease(console_);
  console_ = console;
  return S_OK;
}

HRESULT CComponentBase::Destroy(MMC_COOKIE) {
  SafeRelease(console_);
  return S_OK;
}

HRESULT CComponentBase::QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) {
  return parent_->QueryDataObject(cookie, type, out);
}

HRESULT CComponentBase::CompareObjects(IDataObject* a, IDataObject* b) { return parent_->CompareObjects(a, b); }

HRESULT CComponentBase::GetHelpTopic(LPOLESTR* path) {
  if (path != nullptr) *path = nullptr;
  return S_OK;
}

}  // namespace snapin
