#pragma once
// What the five connector pages of this folder (Modems, Logging, Notification, Reminders, Address
// Space) share in their Qt-free logic: the events their controls send, the page's hooks into the sheet,
// the folder browser and the number exchange of the class library's data exchange.
//
// A page's logic works on a ControlSet (platform/console/control_set.h) keyed by the dialog's control
// ids. The Qt widget of a page mirrors the set and forwards the user's actions as OnControlEvent calls;
// tests call them directly.

#include <functional>
#include <string>

#include "platform/console/control_set.h"

namespace qvnxadmin {

enum class ControlEvent {
  kClicked,        // a button, check box or radio button
  kTextChanged,    // an edit field's text
  kSelChanged,     // a combo box's or list's selection
  kDoubleClicked,  // a list line
};

// The sheet side of a page: marking it changed (the sheet's Apply button follows).
using MarkChanged = std::function<void()>;

class ConnectorPageLogic {
 public:
  virtual ~ConnectorPageLogic() = default;
  // The controls, declared by the constructor and filled by Init.
  qvnx::console::ControlSet& controls() { return controls_; }
  const qvnx::console::ControlSet& controls() const { return controls_; }
  // Dialog initialisation: fills the controls from the page values.
  virtual void Init() = 0;
  // A user's action on a control (after the control set holds the control's new state).
  virtual void OnControlEvent(int id, ControlEvent event) = 0;
  // Data exchange from the controls before leaving the page or applying: false (after the error box)
  // keeps the sheet on the page.
  virtual bool Validate() { return true; }
  // Writes the page values into the node's members.
  virtual void Apply() = 0;

 protected:
  explicit ConnectorPageLogic(MarkChanged mark_changed) : mark_changed_(std::move(mark_changed)) {}
  void MarkPageChanged() {
    if (mark_changed_) mark_changed_();
  }
  qvnx::console::ControlSet controls_;

 private:
  MarkChanged mark_changed_;
};

// The folder browser of the Browse buttons: a Qt directory dialog in the program, a scripted answer in
// tests. Returns false when the user cancels; `path` is the chosen directory otherwise.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  virtual bool BrowseForFolder(const std::string& title, std::string& path) = 0;
};

// The class library's exchange of a signed integer field: blanks, an optional sign and decimal digits,
// then only blanks, within 32 bits. False for anything else (an empty field, for instance).
bool ExchangeSignedInt(const std::string& text, int32_t& value);

// Shows the class library's data-exchange error for an integer field ("Please enter an integer.").
void ShowIntegerExchangeError();

}  // namespace qvnxadmin
