/*
 * Answers QueryInterface for component data from a fixed table and deletes the object when its
 * last reference goes.
 */
#include "common/snapin/component_data.h"

#include "common/snapin/com_object.h"

namespace snapin {

HRESULT CComponentDataBase::QueryInterface(const IID& iid, void** out) {
  // Each pointer is cast to its own interface because the base subobjects lie at different
  // addresses. IComponentData comes first and so also answers IUnknown.
  return AnswerInterface(static_cast<IComponentData*>(this),
                         {{&IID_IComponentData, static_cast<IComponentData*>(this)},
                          {&IID_IExtendContextMenu, static_cast<IExtendContextMenu*>(this)},
                          {&IID_IExtendPropertySheet2, static_cast<IExtendPropertySheet2*>(this)},
                          {&IID_ISnapinHelp2, static_cast<ISnapinHelp2*>(this)}},
                         iid, out);
}

ULONG CComponentDataBase::Release() {
  // Kept in a local, as refs_ is gone once the object is deleted.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

}  // namespace snapin
