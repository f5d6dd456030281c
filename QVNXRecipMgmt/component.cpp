#include "QVNXRecipMgmt/component.h"

#include "QVNXRecipMgmt/component_data.h"

namespace qvnxrecipmgmt {

CComponent::CComponent(CComponentData* parent) : parent_(parent) { parent_->AddRef(); }

CComponent::~CComponent() {
  SafeRelease(console_);
  parent_->Release();
}

HRESULT CComponent::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IComponent) {
    *out = static_cast<IComponent*>(this);
  } else if (iid == IID_IExtendContextMenu) {
    *out = static_cast<IExtendContextMenu*>(this);
  } else if (iid == IID_IExtendPropertySheet2) {
    *out = static_cast<IExtendPropertySheet2*>(this);
  } else if (iid == IID_ISnapinHelp2) {
    *out = static_cast<ISnapinHelp2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CComponent::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CComponent::Initialize(IConsole* console) {
  if (console != nullptr) console->AddRef();
  SafeRelease(console_);
  console_ = console;
  return S_OK;
}

HRESULT CComponent::Destroy(MMC_COOKIE) {
  SafeRelease(console_);
  return S_OK;
}

HRESULT CComponent::QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) {
  return parent_->QueryDataObject(cookie, type, out);
}

HRESULT CComponent::GetResultViewType(MMC_COOKIE, LPOLESTR* view, LONG* options) {
  if (view == nullptr || options == nullptr) return E_POINTER;
  *view = nullptr;
  *options = 0;
  return S_OK;
}

HRESULT CComponent::CompareObjects(IDataObject* a, IDataObject* b) { return parent_->CompareObjects(a, b); }

HRESULT CComponent::GetHelpTopic(LPOLESTR* path) {
  if (path != nullptr) *path = nullptr;
  return S_OK;
}

}  // namespace qvnxrecipmgmt
