#include "platform/console/qt/window_owner.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QEvent>

namespace qvnx::console {

namespace {

// Remembers the windows in the order they were last activated. Between a dialog's end and the window
// manager's activation of the window below it no window is active: the most recent one still shown
// is then the one the user works in.
class ActivationHistory : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget != nullptr && widget->isWindow() && !(widget->windowType() == Qt::Popup)) Push(widget);
    }
    return false;
  }

  QWidget* LastShown() const {
    for (const QPointer<QWidget>& w : windows_) {
      if (!w.isNull() && w->isVisible()) return w;
    }
    return nullptr;
  }

 private:
  void Push(QWidget* window) {
    std::erase_if(windows_, [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
    windows_.insert(windows_.begin(), window);
    if (windows_.size() > 16) windows_.pop_back();
  }

  std::vector<QPointer<QWidget>> windows_;
};

ActivationHistory* History() {
  static QPointer<ActivationHistory> history;
  if (history.isNull() && qApp != nullptr) {
    history = new ActivationHistory;
    history->setParent(qApp);
    qApp->installEventFilter(history);
  }
  return history;
}

}  // namespace

void TrackWindowActivation() { (void)History(); }

QWidget* OwnerWindow(QWidget* fallback) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (ActivationHistory* history = History()) {
    if (QWidget* last = history->LastShown()) return last;
  }
  return fallback;
}

KeyboardReturn::KeyboardReturn(QWidget* owner) : window_(owner) {
  if (owner != nullptr) focus_ = owner->window()->focusWidget();
}

KeyboardReturn::~KeyboardReturn() {
  if (window_.isNull() || !window_->isVisible()) return;
  window_->activateWindow();
  if (!focus_.isNull() && focus_->isVisible() && focus_->window() == window_->window()) {
    focus_->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace qvnx::console
