#pragma once
// The behaviour of a property sheet, without widgets: its pages, which was shown, the current page,
// the Apply / OK / Cancel rules and the property-change notifications of its pages. The Qt dialog
// (QVNXConsole/host/property_sheet_dialog.h) only forwards its buttons and tab changes here.
//
//   - Apply: the current page's OnKillActive first (false: nothing applies); then OnApply of every page
//     that has been shown, in page order; a page that answers false becomes the current page and the
//     remaining pages are not applied. The property-change notifications the pages raise meanwhile
//     are held and delivered, in the order they came, once the pages have applied (when a page
//     fails: those of the pages before it, which did apply).
//   - OK: Apply, and when it succeeded OnOK of every shown page and the sheet closes.
//   - Cancel: OnCancel of every shown page and the sheet closes (after CancelToClose the button reads
//     "Close"; it still does not apply).
//   - The Apply button is enabled while any page is marked modified.
//
// Notifications: the sheet owns a notify handle (runtime MMCPropertyChangeNotify); what arrives on it
// is queued and delivered through `deliver` as above. The sheet frees the handle when it goes.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/console/mmc.h"
#include "platform/console/property_page.h"

namespace qvnx::console {

class PropertySheetModel : public PageSite {
 public:
  using Deliver = std::function<void(LPARAM)>;
  PropertySheetModel(std::string title, Deliver deliver);
  ~PropertySheetModel() override;
  PropertySheetModel(const PropertySheetModel&) = delete;
  PropertySheetModel& operator=(const PropertySheetModel&) = delete;

  const std::string& title() const { return title_; }
  LONG_PTR notify_handle() const { return handle_; }

  void AddPage(std::unique_ptr<PropertyPage> page);
  size_t page_count() const { return pages_.size(); }
  PropertyPage& page(size_t i) { return *pages_[i]; }

  // Shows the first page (call once, after the pages were added).
  void Start();
  int current() const { return current_; }
  bool WasShown(size_t i) const { return shown_.count(i) != 0; }
  // Makes page i current: false (and the current page stays) when the current page's OnKillActive refuses.
  [[nodiscard]] bool SetActive(int i);

  [[nodiscard]] bool Apply();
  [[nodiscard]] bool Ok();
  void Cancel();

  bool closed() const { return closed_; }
  bool apply_enabled() const;
  bool cancel_is_close() const { return cancel_is_close_; }

  // Called whenever what the buttons show may have changed.
  std::function<void()> on_change;

  void PageModified(bool modified) override;
  void PageCancelToClose() override;

 private:
  void Changed() {
    if (on_change) on_change();
  }

  std::string title_;
  Deliver deliver_;
  LONG_PTR handle_ = 0;
  std::vector<std::unique_ptr<PropertyPage>> pages_;
  std::set<size_t> shown_;
  std::set<size_t> initialised_;
  std::vector<LPARAM> pending_;
  bool applying_ = false;
  int current_ = -1;
  bool closed_ = false;
  bool cancel_is_close_ = false;
};

// The sheets open in one console, by the object they belong to (one sheet per node).
class SheetRegistry {
 public:
  // The sheet open for `key`, or null.
  PropertySheetModel* Find(const std::string& key) const;
  void Add(const std::string& key, PropertySheetModel* sheet);
  void Remove(const std::string& key);

 private:
  std::vector<std::pair<std::string, PropertySheetModel*>> sheets_;
};

}  // namespace qvnx::console
