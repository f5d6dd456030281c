#include "common/snapin/component.h"

#include "common/snapin/com_object.h"

namespace snapin {

CComponentBase::CComponentBase(IComponentData* parent) : parent_(parent) { parent_->AddRef(); }

CComponentBase::~CComponentBase() {
  SafeRelease(console_);
  parent_->Release();
}

HRESULT CComponentBase::QueryInterface(const IID& iid, void** out) {
  if (out != nullptr) {
    if (void* extra = QueryExtraInterface(iid)) {
      *out = extra;
      AddRef();
      return S_OK;
    }
  }
  return AnswerInterface(static_cast<IComponent*>(this),
                         {{&IID_IComponent, static_cast<IComponent*>(this)},
                          {&IID_IExtendContextMenu, static_cast<IExtendContextMenu*>(this)},
                          {&IID_IExtendPropertySheet2, static_cast<IExtendPropertySheet2*>(this)},
                          {&IID_ISnapinHelp2, static_cast<ISnapinHelp2*>(this)}},
                         iid, out);
}

ULONG CComponentBase::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CComponentBase::Initialize(IConsole* console) {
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
