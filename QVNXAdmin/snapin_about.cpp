/*
 * Answers the console's questions about the snap-in with fixed texts and with images from
 * resources.cpp. Each text is a new wide string that passes to the caller, while the images are
 * shared pointers that stay with the library.
 */
#include "QVNXAdmin/snapin_about.h"

#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

namespace {

// On S_OK the caller owns the string. When the allocation fails, `out` has been set to null.
HRESULT NewText(const char* text, LPOLESTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = qvnx::console::NewWideString(std::string_view(text));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

CSnapinAbout::CSnapinAbout()
    : small_(LoadBitmapResource(IDB_FOLDER_16)),
      large_(LoadBitmapResource(IDB_FOLDER_32)),
      small_open_(LoadBitmapResource(IDB_FOLDER_OPEN)),
      icon_(LoadBitmapResource(IDI_SNAPIN)) {}

HRESULT CSnapinAbout::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // Just the two interfaces the object has are given out, and each success adds a reference that
  // the caller must release.
  if (!(iid == IID_IUnknown) && !(iid == IID_ISnapinAbout)) return E_NOINTERFACE;
  *out = static_cast<ISnapinAbout*>(this);
  AddRef();
  return S_OK;
}

ULONG CSnapinAbout::Release() {
  // The count is kept in a local because `refs_` is gone once the object has deleted itself.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CSnapinAbout::GetSnapinDescription(LPOLESTR* text) { return NewText(IDS_DESCRIPTION, text); }
HRESULT CSnapinAbout::GetProvider(LPOLESTR* text) { return NewText(kProviderText, text); }
HRESULT CSnapinAbout::GetSnapinVersion(LPOLESTR* text) { return NewText(IDS_VERSION, text); }

HRESULT CSnapinAbout::GetSnapinImage(HICON* icon) {
  if (icon == nullptr) return E_POINTER;
  *icon = icon_;
  return icon_ == nullptr ? E_FAIL : S_OK;
}

HRESULT CSnapinAbout::GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                                           COLORREF* mask) {
  if (small_image == nullptr || small_open == nullptr || large_image == nullptr || mask == nullptr) return E_POINTER;
  *small_image = small_;
  *small_open = small_open_;
  *large_image = large_;
  *mask = kMaskColor;
  // The outputs are filled even when the answer is E_FAIL, so some of them may be null then.
  return small_ == nullptr || small_open_ == nullptr || large_ == nullptr ? E_FAIL : S_OK;
}

}  // namespace qvnxadmin
