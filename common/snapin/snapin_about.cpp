/*
 * Answers the console's questions about a snap-in from the AboutInfo stored at construction. The
 * text getters share NewText, which makes a new wide string for each call, while the image getters
 * hand out the stored handles themselves.
 */
#include "common/snapin/snapin_about.h"

#include "platform/console/wide_text.h"

namespace snapin {

namespace {

// `text` must not be null, because a string_view is built from it. On E_OUTOFMEMORY *out is null.
[[nodiscard]] HRESULT NewText(const char* text, LPOLESTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = qvnx::console::NewWideString(std::string_view(text));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

HRESULT CSnapinAbout::GetSnapinDescription(LPOLESTR* text) { return NewText(info_.description, text); }
HRESULT CSnapinAbout::GetProvider(LPOLESTR* text) { return NewText(info_.provider, text); }
HRESULT CSnapinAbout::GetSnapinVersion(LPOLESTR* text) { return NewText(info_.version, text); }

HRESULT CSnapinAbout::GetSnapinImage(HICON* icon) {
  if (icon == nullptr) return E_POINTER;
  *icon = info_.icon;
  return info_.icon == nullptr ? E_FAIL : S_OK;
}

HRESULT CSnapinAbout::GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                                           COLORREF* mask) {
  if (small_image == nullptr || small_open == nullptr || large_image == nullptr || mask == nullptr) return E_POINTER;
  *small_image = info_.small_image;
  *small_open = info_.small_open;
  *large_image = info_.large_image;
  *mask = info_.mask;
  // The outputs are filled before this test, so on E_FAIL they still hold what exists. With only
  // large_image null, both small images and the mask are set and the answer is E_FAIL.
  const bool complete = info_.small_image != nullptr && info_.small_open != nullptr && info_.large_image != nullptr;
  return complete ? S_OK : E_FAIL;
}

}  // namespace snapin
