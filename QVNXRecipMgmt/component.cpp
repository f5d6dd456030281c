/*
 * Attaches the view component to its parent and answers the view-type query with a null view and
 * zero options.
 */
#include "QVNXRecipMgmt/component.h"

#include "QVNXRecipMgmt/component_data.h"

namespace qvnxrecipmgmt {

CComponent::CComponent(CComponentData* parent) : CComponentBase(parent) {}

HRESULT CComponent::GetResultViewType(MMC_COOKIE, LPOLESTR* view, LONG* options) {
  if (view == nullptr || options == nullptr) return E_POINTER;
  *view = nullptr;
  *options = 0;
  return S_OK;
}

}  // namespace qvnxrecipmgmt
