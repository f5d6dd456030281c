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
//      turns Cancel into Close, shows the restart warning once per sheet and asks the node to save).
//   5. A user's edit of any control of the page marks it changed (the console's page widget does so).
//      Mark it yourself with MarkChanged() when a change comes another way.
//   6. Register the page in pages/page_list.cpp (one line), in its place in the sheet.
//
// The sheet owns the page and destroys it when it closes (also a page that was never shown). The page
// keeps the node's id, not the node: MMCPropertyChangeNotify carries that id and the console delivers
// it to the snap-in, which finds the node by it, as long as the node lives.

#include <string>

#include "platform/console/mmc.h"
#include "platform/console/property_page.h"

namespace qvnxadmin {

// What the node gives every page of one sheet.
struct PageContext {
  bool* restart_warning_shown = nullptr;  // the node's RestartWarningShown, cleared when the sheet opens
  LONG_PTR notify_handle = 0;             // the sheet's property-change handle
  MMC_COOKIE node = 0;                    // the node's id (its cookie)
};

struct PageInfo {
  const char* caption;
  int dialog_template;
  const char* help_topic;  // "QuorvaneEX.chm::<topic>.htm"
};

inline constexpr const char* kRestartWarning =
    "The changes will not take effect until the QuorvaneEX service is restarted";

class ConnectorPage : public PropertyPage {
 public:
  ConnectorPage(const PageInfo& info, const PageContext& context);

  std::string Title() const override { return info_.caption; }
  std::string HelpTopic() const override { return info_.help_topic; }
  int DialogTemplate() const { return info_.dialog_template; }

  // Data exchange when the page stops being current (and before the sheet applies).
  bool OnKillActive() final { return Exchange(); }
  // Writes the page values, turns Cancel into Close, warns once per sheet when this page changed, and
  // asks the node to save. Always true: a failed save is reported by the node.
  bool OnApply() final;

  // Whether the user changed the page since the sheet opened (kept across applies). A page marked
  // only pending (MarkPending) has not changed the configuration.
  bool Changed() const { return changed_ || (IsModified() && !pending_); }
  void MarkChanged();
  // Something waits for the sheet's apply (Apply enabled) that needs no restart of the service.
  void MarkPending();

 protected:
  virtual bool Exchange() { return true; }
  virtual void Store() = 0;
  // Reports a failed data exchange (a warning box with `text`), puts the keyboard focus into the
  // control `id` that holds the refused value, and answers false.
  bool ExchangeFailed(int id, const std::string& text);
  const PageContext& context() const { return context_; }

 private:
  PageInfo info_;
  PageContext context_;
  bool changed_ = false;
  bool pending_ = false;
};

}  // namespace qvnxadmin
