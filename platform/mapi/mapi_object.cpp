/*
 * Serves property reads for the object classes: GetProps checks the session, has the derived class
 * build its full list through AllProps, then lets SelectProps cut that down to the requested tags.
 */
#include "platform/mapi/mapi_object.h"

namespace qvnx::mapi {

HRESULT SelectProps(const PropList& all, const std::vector<PropTag>& tags, PropList& out) {
  if (tags.empty()) {
    out = all;
    return S_OK;
  }
  // Slot i answers tag i, repeated tags included, so callers can index the result by request
  // position.
  PropList picked;
  picked.reserve(tags.size());
  HRESULT hr = S_OK;
  for (PropTag t : tags) {
    const PropValue* v = FindProp(all, t);
    if (v != nullptr && !v->IsError()) {
      picked.push_back(*v);
    } else {
      picked.push_back(PropValue::Error(t));
      hr = MAPI_W_ERRORS_RETURNED;
    }
  }
  out = std::move(picked);
  return hr;
}

HRESULT MapiObject::Alive() const {
  return session_ && session_->Ended() ? MAPI_E_END_OF_SESSION : S_OK;
}

HRESULT MapiObject::GetProps(const std::vector<PropTag>& tags, uint32_t, PropList& out) {
  out.clear();
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  PropList all;
  if (FAILED(hr = AllProps(all))) return hr;
  return SelectProps(all, tags, out);
}

HRESULT MapiObject::SetProps(const PropList&) {
  HRESULT hr = Alive();
  return FAILED(hr) ? hr : MAPI_E_NO_ACCESS;
}

}  // namespace qvnx::mapi
