#include "platform/console/qt/window_owner.h"

#include <QApplication>

namespace qvnx::console {

QWidget* OwnerWindow(QWidget* fallback) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return fallback;
}

KeyboardReturn::KeyboardReturn() : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}

KeyboardReturn::~KeyboardReturn() {
  if (window_.isNull() || !window_->isVisible()) return;
  window_->activateWindow();
  if (!focus_.isNull() && focus_->isVisible() && focus_->window() == window_) focus_->setFocus(Qt::OtherFocusReason);
}

}  // namespace qvnx::console
