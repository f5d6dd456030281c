#pragma once
// The mechanics every property page of a connector node shares (ConnectorPage). A page plugs in so:
//
//   1. Derive from ConnectorPage. Give the base the page's caption, dialog template id and help topic
//      (PageInfo) and the PageContext the node hands to every page of the sheet.
//   2. In the constructor declare the controls (controls().Add, control ids as the dialog's) and copy
//      the members of the node's block that the page edits into them (the page values).
//   3. Override Exchange() for the data exchange: check the controls' texts and keep the values; false
//      (after telling the user, ExchangeFailed) keeps the sheet on the page and nothing applies. It runs
//      when the user leaves the page and before every apply.
//   4. Override Store() to write the page values into the node's members (nothing else: the base then
//      turns Cancel into Close, makes the restart warning due and asks the node to save; the warning
//      follows a save that wrote a change, once per sheet: sheet_link.h).
//   5. Override ShowStored() to show the node's members again (after a save that failed, the node
//      holds what the directory stores); a page that makes its own widget reloads it with
//      SetWidgetReload.
//   6. A user's edit of any control of the page marks it changed (the console's page widget does so).
//      Mark it yourself with MarkChanged() when a change comes another way.
//   7. Register the page in pages/page_list.cpp (one line), in its place in the sheet.
//
// The sheet owns the page and destroys it when it closes (also a page that was never shown). The page
// keeps the node's id, not the node: MMCPropertyChangeNotify carries that id and the console delivers
// it to the snap-in, which finds the node by it, as long as the node lives.

#include <functional>
#include <memory>
#include <string>

#include "QVNXAdmin/pages/sheet_link.h"
#include "platform/console/mmc.h"
#include "platform/console/property_page.h"

namespace qvnxadmin {

// What the node gives every page of one sheet.
struct PageContext {
  std::shared_ptr<SheetLink> sheet;  // made by the node for each sheet (null: no notice, no reload)
  LONG_PTR notify_handle = 0;        // the sheet's property-change handle
  MMC_COOKIE node = 0;               // the node's id (its cookie)
};

struct PageInfo {
  const char* caption;
  int dialog_template;
  const char* help_topic;  // "QuorvaneEX.chm::<topic>.htm"
};

class ConnectorPage : public PropertyPage {
 public:
  ConnectorPage(const PageInfo& info, const PageContext& context);
  ~ConnectorPage() override;

  std::string Title() const override { return info_.caption; }
  std::string HelpTopic() const override { return info_.help_topic; }
  int DialogTemplate() const { return info_.dialog_template; }

  // Data exchange when the page stops being current (and before the sheet applies).
  bool OnKillActive() final { return Exchange(); }
  // Writes the page values, turns Cancel into Close, makes the restart warning due when this page
  // changed, and asks the node to save. Always true: a failed save is reported by the node.
  bool OnApply() final;

  // Shows the node's members again, in the controls and in the page's own widget.
  void ShowStoredValues();
  void SetWidgetReload(std::function<void()> reload) { widget_reload_ = std::move(reload); }

  // Whether the user changed the page since the sheet opened (kept across applies). A page marked
  // only pending (MarkPending) has not changed the configuration.
  bool Changed() const { return changed_ || (IsModified() && !pending_); }
  void MarkChanged();
  // Something waits for the sheet's apply (Apply enabled) that needs no restart of the service.
  void MarkPending();

 protected:
  virtual bool Exchange() { return true; }
  virtual void Store() = 0;
  virtual void ShowStored() {}
  // Reports a failed data exchange (a warning box with `text`), puts the keyboard focus into the
  // control `id` that holds the refused value, and answers false.
  bool ExchangeFailed(int id, const std::string& text);
  const PageContext& context() const { return context_; }

 private:
  PageInfo info_;
  PageContext context_;
  bool changed_ = false;
  bool pending_ = false;
  std::function<void()> widget_reload_;
};

}  // namespace qvnxadmin
