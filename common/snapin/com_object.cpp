/*
 * Answers QueryInterface from a table of interface ids and pointers, adding a reference only for a
 * match.
 */
#include "common/snapin/com_object.h"

namespace snapin {

HRESULT AnswerInterface(IUnknown* self, std::initializer_list<InterfaceEntry> entries, const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // IUnknown gets the first entry's pointer, so the table order must stay fixed for COM identity
  // comparisons to hold.
  if (iid == IID_IUnknown && entries.size() > 0) {
    *out = entries.begin()->pointer;
  } else {
    for (const InterfaceEntry& e : entries) {
      if (*e.iid == iid) {
        *out = e.pointer;
        break;
      }
    }
  }
  if (*out == nullptr) return E_NOINTERFACE;
  self->AddRef();
  return S_OK;
}

}  // namespace snapin
