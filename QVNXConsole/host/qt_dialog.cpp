/*
 * Runs a DialogBase as a modal Qt window: RunQtDialog lets the dialog fill its controls, then a
 * QtDialog makes a widget for each and blocks in exec. A text edit, a combo pick or a button press
 * goes to the DialogBase first, and Settle then either closes the window with the dialog's result
 * or brings the enabled flags up to date. Ids 1 and 2 mean OK and Cancel throughout, and the id
 * kept as object name leads from a control back to its widget.
 */
#include "QVNXConsole/host/qt_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/console/qt/qt_prompter.h"
#include "platform/console/qt/window_owner.h"

namespace qvnx::console {

namespace {

class QtDialog : public QDialog {
 public:
  QtDialog(DialogBase& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
    setWindowTitle(ToQString(dialog_.Title()));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(form);
    layout->addLayout(buttons);
    for (int id : dialog_.controls().Order()) {
      const Control& c = dialog_.controls().Get(id);
      if (c.kind == ControlKind::kButton) {
        auto* b = new QPushButton(ToQString(c.caption), this);
        b->setObjectName(QString::number(id));
        // Qt would let a focused auto-default button take Return; with this off, Return goes to
        // the button with id 1 only.
        b->setAutoDefault(false);
        b->setDefault(id == 1);
        connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
        buttons->addWidget(b);
        continue;
      }
      QWidget* w = Make(c);
      w->setObjectName(QString::number(id));
      form->addRow(ToQString(c.caption), w);
    }
    Load();
  }

  // The controls' enabled flags (texts stay as the user typed them).
  void FollowEnabled() {
    for (int id : dialog_.controls().Order()) {
      if (QWidget* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(dialog_.controls().Enabled(id));
    }
  }

  // QDialog sends both Escape and the window's close button here. If OnCancel does not end the
  // dialog, done is not called and the window stays open.
  void reject() override { Command(2); }

 private:
  QWidget* Make(const Control& c) {
    const int id = c.id;
    switch (c.kind) {
      case ControlKind::kEdit: {
        auto* e = new QLineEdit(this);
        if (c.max_length > 0) e->setMaxLength(c.max_length);
        // textEdited fires for typing but not for setText, so Load does not write back. The text
        // is stored before Changed so that OnControlChanged already reads the new value.
        connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) {
          dialog_.controls().SetText(id, FromQString(t));
          Changed(id);
        });
        return e;
      }
      case ControlKind::kComboBox: {
        auto* b = new QComboBox(this);
        b->setEditable(c.editable);
        connect(b, QOverload<int>::of(&QComboBox::activated), this, [this, id](int index) {
          dialog_.controls().Select(id, index);
          Changed(id);
        });
        if (c.editable) {
          // The line edit exists only after setEditable(true), so this connection has to follow
          // it.
          connect(b->lineEdit(), &QLineEdit::textEdited, this, [this, id](const QString& t) {
            dialog_.controls().SetText(id, FromQString(t));
            Changed(id);
          });
        }
        return b;
      }
      case ControlKind::kListBox: return new QListWidget(this);
      default: return new QLabel(this);
    }
  }

  void Load() {
    loading_ = true;
    for (int id : dialog_.controls().Order()) {
      const Control& c = dialog_.controls().Get(id);
      QWidget* w = findChild<QWidget*>(QString::number(id));
      if (w == nullptr) continue;
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(ToQString(c.text));
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(ToQString(c.text));
      if (auto* b = qobject_cast<QComboBox*>(w)) {
        b->clear();
        for (const std::string& item : c.items) b->addItem(ToQString(item));
        b->setCurrentIndex(c.selection);
        // setCurrentIndex replaces the edit field's text with the selected item's, so the
        // control's own text must come last.
        if (c.editable) b->setEditText(ToQString(c.text));
      }
    }
    loading_ = false;
    FollowEnabled();
  }

  void Changed(int id) {
    if (loading_) return;
    dialog_.OnControlChanged(id);
    Settle();
  }

  void Command(int id) {
    if (id == 1) {
      dialog_.OnOK();
    } else if (id == 2) {
      dialog_.OnCancel();
    } else {
      dialog_.OnCommand(id);
    }
    Settle();
  }

  // Runs after each hook, because any of them may end the dialog; done then makes exec return.
  void Settle() {
    if (dialog_.ended()) {
      done(dialog_.result());
    } else {
      FollowEnabled();
    }
  }

  DialogBase& dialog_;
  bool loading_ = false;
};

}  // namespace

int RunQtDialog(DialogBase& dialog, QWidget* parent) {
  // Runs before any widget is made, so the constructor finds the controls filled. A refusal
  // returns 2, the same as Cancel, and shows nothing.
  if (!dialog.OnInitDialog()) return 2;
  QWidget* owner = OwnerWindow(parent);
  // Declared before the widget, so it is destroyed after it, when the dialog window is already
  // gone.
  const KeyboardReturn back(owner);
  QtDialog widget(dialog, owner);
  widget.exec();
  return dialog.ended() ? dialog.result() : 2;
}

}  // namespace qvnx::console
