#pragma once
// Who owns a box or a dialog that the console or a snap-in raises, and where the keyboard goes when it
// closes. A box raised from a property sheet or a dialog belongs to that window (the window manager
// keeps it above it and gives the keyboard back to it), not to the console's main window.

#include <QPointer>
#include <QWidget>

namespace qvnx::console {

// Starts remembering which windows were activated last (the program calls it once its application
// exists; OwnerWindow needs it).
void TrackWindowActivation();

// The window a box or dialog raised now belongs to: the modal dialog in front, else the active window,
// else the window activated last that is still shown (right after a dialog closed none is active until
// the window manager activates the one below it), else `fallback` (the console's main window).
QWidget* OwnerWindow(QWidget* fallback);

// While it lives, remembers the widget that has the keyboard focus in `owner`'s window; when it goes,
// that window is active again and the widget has the focus back (when both are still shown). A window
// that then moves the focus itself (a refused value's field) does so after this.
class KeyboardReturn {
 public:
  explicit KeyboardReturn(QWidget* owner);
  ~KeyboardReturn();
  KeyboardReturn(const KeyboardReturn&) = delete;
  KeyboardReturn& operator=(const KeyboardReturn&) = delete;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

}  // namespace qvnx::console
