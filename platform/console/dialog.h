#pragma once
// A modal dialog as the snap-ins write it: the hooks of a dialog and its controls (a ControlSet keyed
// by the dialog's control ids). The logic is Qt-free; DoModalDialog (runtime/console_runtime.h) shows
// it: the program with widgets built from the control set (QVNXConsole/host/qt_dialog.h), tests with a script.
//
// Whoever runs the dialog calls OnInitDialog once, then for each user action: after a change of an
// edit text or a selection the new state goes into the control set and OnControlChanged(id) runs; a
// button runs OnCommand(id), except IDOK (1), which runs OnOK, and IDCANCEL (2), which runs OnCancel.
// The dialog ends when a hook calls EndDialog; the runner returns that result.

#include <string>

#include "platform/console/control_set.h"

namespace qvnx::console {

class DialogBase {
 public:
  virtual ~DialogBase() = default;

  virtual std::string Title() const = 0;
  // False: the dialog does not open (DoModalDialog answers IDCANCEL).
  virtual bool OnInitDialog() { return true; }
  virtual void OnControlChanged(int id) { (void)id; }
  virtual void OnCommand(int id) { (void)id; }
  virtual void OnOK() { EndDialog(1); }
  virtual void OnCancel() { EndDialog(2); }

  void EndDialog(int result) {
    ended_ = true;
    result_ = result;
  }
  bool ended() const { return ended_; }
  int result() const { return result_; }

  ControlSet& controls() { return controls_; }
  const ControlSet& controls() const { return controls_; }

 private:
  ControlSet controls_;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace qvnx::console
