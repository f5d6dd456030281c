#pragma once
// The console as one snap-in sees it: IConsole, IConsoleNameSpace, IResultData, IHeaderCtrl,
// IConsoleVerb and IImageList in one object per loaded snap-in, so that every item it inserts, every
// image it sets and every box it shows is known to be that snap-in's. Calls go to the ConsoleCore;
// after the core detached the site (its snap-in was destroyed) they fail with E_UNEXPECTED.

#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace qvnx::console {

class ConsoleCore;
struct SnapIn;

// Made with no reference: the first QueryInterface or AddRef takes it. As IUnknown it is the IConsole.
class ConsoleSite : public com::Object<E_POINTER,
                                       com::Implements<IConsole, IID_IConsole>,
                                       com::Implements<IConsoleNameSpace, IID_IConsoleNameSpace>,
                                       com::Implements<IResultData, IID_IResultData>,
                                       com::Implements<IHeaderCtrl, IID_IHeaderCtrl>,
                                       com::Implements<IConsoleVerb, IID_IConsoleVerb>,
                                       com::Implements<IImageList, IID_IImageList>> {
 public:
  ConsoleSite(ConsoleCore* core, SnapIn* snapin) : Object(0), core_(core), snapin_(snapin) {}
  void Detach() { core_ = nullptr; }

  // IConsole
  [[nodiscard]] HRESULT SetHeader(IHeaderCtrl*) override { return S_OK; }
  [[nodiscard]] HRESULT QueryScopeImageList(IImageList** out) override;
  [[nodiscard]] HRESULT QueryResultImageList(IImageList** out) override;
  // Reads the selected item's result pane again (what the console's refresh key does).
  [[nodiscard]] HRESULT UpdateAllViews(IDataObject*, LPARAM, LONG_PTR) override;
  [[nodiscard]] HRESULT MessageBox(LPCOLESTR text, LPCOLESTR title, UINT style, int* result) override;
  [[nodiscard]] HRESULT QueryConsoleVerb(IConsoleVerb** out) override;
  [[nodiscard]] HRESULT SelectScopeItem(HSCOPEITEM item) override;
  // IConsoleNameSpace
  [[nodiscard]] HRESULT InsertItem(SCOPEDATAITEM* item) override;
  [[nodiscard]] HRESULT DeleteItem(HSCOPEITEM item, LONG delete_this) override;
  [[nodiscard]] HRESULT SetItem(SCOPEDATAITEM* item) override;
  [[nodiscard]] HRESULT GetItem(SCOPEDATAITEM* item) override;
  [[nodiscard]] HRESULT GetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) override;
  [[nodiscard]] HRESULT GetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) override;
  // IResultData
  [[nodiscard]] HRESULT InsertItem(RESULTDATAITEM* item) override;
  [[nodiscard]] HRESULT DeleteAllRsltItems() override;
  // IHeaderCtrl
  [[nodiscard]] HRESULT InsertColumn(int col, LPCOLESTR title, int format, int width) override;
  [[nodiscard]] HRESULT DeleteColumn(int) override { return S_OK; }
  // IConsoleVerb
  [[nodiscard]] HRESULT GetVerbState(MMC_CONSOLE_VERB verb, MMC_BUTTON_STATE state, BOOL* on) override;
  [[nodiscard]] HRESULT SetVerbState(MMC_CONSOLE_VERB verb, MMC_BUTTON_STATE state, BOOL on) override;
  // IImageList
  [[nodiscard]] HRESULT ImageListSetStrip(HBITMAP small16, HBITMAP large32, LONG start, COLORREF mask) override;

 private:
  ~ConsoleSite() override = default;
  ConsoleCore* core_;
  SnapIn* snapin_;
};

}  // namespace qvnx::console
