#pragma once
// A property page as the snap-ins write it: the hooks of a dialog page and its controls (a ControlSet
// keyed by the dialog's control ids). The page logic is Qt-free; the console shows it with a widget
// built from the control set (QVNXConsole/host/qt_page.h) unless the page makes its own (CreateWidget).
//
// Life cycle inside a sheet (property_sheet.h): OnInitDialog once, the first time the page is shown;
// OnSetActive each time it becomes the current page; OnKillActive when it stops being current or
// before the sheet applies (data exchange and validation: false keeps the page current); OnApply
// for every page that was shown, in page order (false: the page becomes current and the apply stops);
// OnOK / OnCancel when the sheet closes. The sheet owns its pages and destroys them when it closes.

#include <string>

#include "platform/console/control_set.h"

class QWidget;

namespace qvnx::console {

// What a page can ask of the sheet that shows it.
class PageSite {
 public:
  virtual ~PageSite() = default;
  virtual void PageModified(bool modified) = 0;
  virtual void PageCancelToClose() = 0;
};

class PropertyPageBase {
 public:
  virtual ~PropertyPageBase() = default;

  virtual std::string Title() const = 0;
  // The help topic shown by the sheet's Help button ("" when the page has none).
  virtual std::string HelpTopic() const { return ""; }

  virtual bool OnInitDialog() { return true; }
  virtual bool OnSetActive() { return true; }
  [[nodiscard]] virtual bool OnKillActive() { return true; }
  [[nodiscard]] virtual bool OnApply() {
    SetModified(false);
    return true;
  }
  virtual void OnOK() {}
  virtual void OnCancel() {}

  // A widget of the page's own making; null (the default) lets the console build one from controls().
  // The console asks for it when the page is first shown, after OnInitDialog.
  virtual QWidget* CreateWidget(QWidget* parent) {
    (void)parent;
    return nullptr;
  }

  ControlSet& controls() { return controls_; }
  const ControlSet& controls() const { return controls_; }

  // Marks the page changed (the sheet's Apply button follows the pages' marks).
  void SetModified(bool modified = true);
  bool IsModified() const { return modified_; }
  // Turns the sheet's Cancel button into Close: what was done cannot be cancelled any more.
  void CancelToClose();

  void AttachSite(PageSite* site) { site_ = site; }

 private:
  ControlSet controls_;
  PageSite* site_ = nullptr;
  bool modified_ = false;
};

}  // namespace qvnx::console

// The page type behind HPROPSHEETPAGE.
class PropertyPage : public qvnx::console::PropertyPageBase {};
