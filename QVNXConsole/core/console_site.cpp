/*
 * Answers a snap-in's calls on the console, passing them to the ConsoleCore together with the
 * snap-in that made them, so the core knows whose items, rows, columns and verbs are meant. Calls
 * that need the core return E_UNEXPECTED while core_ is null, whereas UpdateAllViews then does
 * nothing and still succeeds. Cookies are handed out just for the snap-in's own items. Icon strips
 * are cut up here and kept in the snap-in's image list, where the core looks them up by index.
 */
#include "QVNXConsole/core/console_site.h"

#include "QVNXConsole/core/console_core.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

// Scope and result lists resolve to the same interface of this object, so strips set through
// either land in one set of images. The caller gets a reference it must release.
HRESULT ConsoleSite::QueryScopeImageList(IImageList** out) { return QueryInterface(IID_IImageList, reinterpret_cast<void**>(out)); }
HRESULT ConsoleSite::QueryResultImageList(IImageList** out) { return QueryInterface(IID_IImageList, reinterpret_cast<void**>(out)); }
HRESULT ConsoleSite::QueryConsoleVerb(IConsoleVerb** out) { return QueryInterface(IID_IConsoleVerb, reinterpret_cast<void**>(out)); }

HRESULT ConsoleSite::UpdateAllViews(IDataObject*, LPARAM, LONG_PTR) {
  // Selecting the current item again empties and refills its pane. The call's arguments play no
  // part, and nothing happens without a selection.
  if (core_ != nullptr && core_->selected() != 0) core_->Select(core_->selected());
  return S_OK;
}

HRESULT ConsoleSite::MessageBox(LPCOLESTR text, LPCOLESTR title, UINT style, int* result) {
  // The runtime call takes the title before the text, the reverse of this method's order.
  const int answer = QvnxMessageBox(WideToAnsi(WideView(title)).c_str(), WideToAnsi(WideView(text)).c_str(), style);
  if (result != nullptr) *result = answer;
  return S_OK;
}

HRESULT ConsoleSite::SelectScopeItem(HSCOPEITEM item) {
  if (core_ == nullptr) return E_UNEXPECTED;
  if (core_->Item(item) == nullptr) return E_INVALIDARG;
  core_->Select(item);
  return S_OK;
}

HRESULT ConsoleSite::InsertItem(SCOPEDATAITEM* item) {
  if (core_ == nullptr) return E_UNEXPECTED;
  return core_->InsertSnapinItem(snapin_, item);
}

HRESULT ConsoleSite::DeleteItem(HSCOPEITEM item, LONG delete_this) {
  if (core_ == nullptr) return E_UNEXPECTED;
  return core_->DeleteSnapinItem(snapin_, item, delete_this != 0);
}

HRESULT ConsoleSite::SetItem(SCOPEDATAITEM*) { return core_ == nullptr ? E_UNEXPECTED : S_OK; }

HRESULT ConsoleSite::GetItem(SCOPEDATAITEM* item) {
  if (core_ == nullptr) return E_UNEXPECTED;
  const ScopeItem* s = item == nullptr ? nullptr : core_->Item(item->ID);
  if (s == nullptr) return E_INVALIDARG;
  // A cookie has meaning just to the snap-in that set it, so items of other owners report 0. The
  // mask picks which fields are filled, but relativeID receives the parent regardless.
  if (item->mask & SDI_PARAM) item->lParam = s->owner == snapin_ ? s->cookie : 0;
  if (item->mask & SDI_IMAGE) item->nImage = s->image;
  item->relativeID = s->parent;
  return S_OK;
}

HRESULT ConsoleSite::GetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) {
  if (core_ == nullptr) return E_UNEXPECTED;
  if (child == nullptr) return E_POINTER;
  const std::vector<HSCOPEITEM> children = core_->Children(item);
  *child = children.empty() ? 0 : children.front();
  const ScopeItem* s = core_->Item(*child);
  if (cookie != nullptr) *cookie = s != nullptr && s->owner == snapin_ ? s->cookie : 0;
  // Having no children is not an error: the caller gets S_FALSE with a child of 0.
  return children.empty() ? S_FALSE : S_OK;
}

HRESULT ConsoleSite::GetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) {
  if (core_ == nullptr) return E_UNEXPECTED;
  if (next == nullptr) return E_POINTER;
  *next = 0;
  const ScopeItem* s = core_->Item(item);
  if (s == nullptr) return E_INVALIDARG;
  const std::vector<HSCOPEITEM> siblings = core_->Children(s->parent);
  // Writing the bound as i + 1 leaves out the last sibling, which has no successor, and avoids
  // wrapping below zero on an empty list. With siblings 4, 7 and 9, item 7 yields 9, while item 9
  // leaves 0 and S_FALSE.
  for (size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (siblings[i] == item) *next = siblings[i + 1];
  }
  const ScopeItem* n = core_->Item(*next);
  if (cookie != nullptr) *cookie = n != nullptr && n->owner == snapin_ ? n->cookie : 0;
  return *next == 0 ? S_FALSE : S_OK;
}

HRESULT ConsoleSite::InsertItem(RESULTDATAITEM* item) {
  if (core_ == nullptr) return E_UNEXPECTED;
  if (item == nullptr) return E_POINTER;
  return core_->InsertResultItem(snapin_, *item);
}

HRESULT ConsoleSite::DeleteAllRsltItems() { return core_ == nullptr ? E_UNEXPECTED : core_->DeleteResultItems(snapin_); }

HRESULT ConsoleSite::InsertColumn(int col, LPCOLESTR title, int, int width) {
  if (core_ == nullptr) return E_UNEXPECTED;
  return core_->InsertResultColumn(snapin_, col, WideToAnsi(WideView(title)), width);
}

HRESULT ConsoleSite::GetVerbState(MMC_CONSOLE_VERB verb, MMC_BUTTON_STATE state, BOOL* on) {
  if (core_ == nullptr) return E_UNEXPECTED;
  if (on == nullptr) return E_POINTER;
  *on = state == ENABLED ? core_->Verb(verb) : 0;
  return S_OK;
}

HRESULT ConsoleSite::SetVerbState(MMC_CONSOLE_VERB verb, MMC_BUTTON_STATE state, BOOL on) {
  if (core_ == nullptr) return E_UNEXPECTED;
  // Just the enabled state is kept; setting another state succeeds without effect, and
  // GetVerbState reads it as 0.
  if (state == ENABLED) core_->SetVerb(snapin_, verb, on);
  return S_OK;
}

HRESULT ConsoleSite::ImageListSetStrip(HBITMAP small16, HBITMAP, LONG start, COLORREF mask) {
  if (core_ == nullptr) return E_UNEXPECTED;
  if (small16 == nullptr || start < 0) return E_INVALIDARG;
  const int size = small16->height;
  if (size <= 0) return E_INVALIDARG;
  const uint32_t transparent = ColorRefToPixel(mask);
  // Images are squares as high as the strip, so a 64 by 16 strip holds four, and leftover width
  // too narrow for a whole image is dropped.
  const int count = small16->width / size;
  std::vector<Bitmap>& images = snapin_->images;
  // The list grows but never shrinks, so images outside this range survive. Four images from start
  // 2 fill indexes 2 to 5 and need a size of 6.
  if (images.size() < static_cast<size_t>(start + count)) images.resize(start + count);
  for (int i = 0; i < count; ++i) {
    Bitmap b;
    b.width = b.height = size;
    b.pixels.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // The strip is stored row by row across its full width. In a 64 by 16 strip, image 2 at x
        // 3, y 1 is read from 64 + 32 + 3 = 99.
        uint32_t p = small16->pixels[static_cast<size_t>(y) * small16->width + i * size + x];
        // Pixels of the mask colour become 0, and the rest are copied unchanged.
        b.pixels[static_cast<size_t>(y) * size + x] = p == transparent ? 0 : p;
      }
    }
    images[start + i] = std::move(b);
  }
  return S_OK;
}

}  // namespace qvnx::console
