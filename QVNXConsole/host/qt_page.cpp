/*
 * Shows one property page as a form, or hosts the widget the page supplies itself. Load builds the
 * widgets on its first call and then copies the control set into them; Store copies them back, and
 * must run before the page's code reads what the user typed. In between, a user's edit only calls
 * SetModified, and the new value stays in the widget. With a page's own widget, both copies are
 * skipped.
 */
#include "QVNXConsole/host/qt_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/console/qt/qt_prompter.h"

namespace qvnx::console {

namespace {

// Build, Load and Store must all use this one form of the name, or findChild misses the widget and
// the control is skipped.
QString IdName(int id) { return QString::number(id); }

}  // namespace

QtPageWidget::QtPageWidget(PropertyPageBase* page, QWidget* parent) : QWidget(parent), page_(page) {}

// The page's controls hold its values only after OnInitDialog, which the sheet runs when the page is
// first shown: a widget made before would show (and, on the first click, store) blank controls.
void QtPageWidget::Build() {
  built_ = true;
  // A non-null result replaces the whole form: it fills the page without margins, and no control
  // gets a widget here.
  custom_ = page_->CreateWidget(this);
  if (custom_ != nullptr) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(custom_);
    return;
  }
  auto* form = new QFormLayout(this);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (int id : page_->controls().Order()) {
    const Control& c = page_->controls().Get(id);
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel: w = new QLabel(this); break;
      case ControlKind::kEdit: {
        auto* e = new QLineEdit(this);
        if (c.max_length > 0) e->setMaxLength(c.max_length);
        // The whole text must match, so typing a letter is refused, while an empty field passes.
        // The line edit owns the validator.
        if (c.digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        // textEdited, like clicked and activated below, comes from the user and not from the
        // setters in Load, so filling the page does not mark it modified.
        connect(e, &QLineEdit::textEdited, this, [this] { page_->SetModified(true); });
        w = e;
        break;
      }
      case ControlKind::kCheckBox: {
        auto* b = new QCheckBox(ToQString(c.caption), this);
        connect(b, &QCheckBox::clicked, this, [this] { page_->SetModified(true); });
        w = b;
        break;
      }
      case ControlKind::kRadioButton: {
        auto* b = new QRadioButton(ToQString(c.caption), this);
        connect(b, &QRadioButton::clicked, this, [this] { page_->SetModified(true); });
        w = b;
        break;
      }
      case ControlKind::kComboBox: {
        auto* b = new QComboBox(this);
        connect(b, QOverload<int>::of(&QComboBox::activated), this, [this] { page_->SetModified(true); });
        w = b;
        break;
      }
      case ControlKind::kListBox: w = new QListWidget(this); break;
      case ControlKind::kButton: w = new QPushButton(ToQString(c.caption), this); break;
    }
    w->setObjectName(IdName(id));
    // These kinds have no caption of their own and get it in the form's label column. The others
    // span the row: check boxes, radio buttons and buttons carry their caption, and a label gets
    // its text in Load.
    const bool labelled = c.kind == ControlKind::kEdit || c.kind == ControlKind::kComboBox ||
                          c.kind == ControlKind::kListBox;
    if (labelled) {
      form->addRow(ToQString(c.caption), w);
    } else {
      form->addRow(w);
    }
  }
}

void QtPageWidget::Load() {
  if (!built_) Build();
  if (custom_ != nullptr) return;
  loading_ = true;
  for (int id : page_->controls().Order()) {
    const Control& c = page_->controls().Get(id);
    QWidget* w = findChild<QWidget*>(IdName(id));
    if (w == nullptr) continue;
    w->setEnabled(c.enabled);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(ToQString(c.text));
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(ToQString(c.text.empty() ? c.caption : c.text));
    if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(c.checked);
    // Radio buttons with the same parent exclude each other, so a page has one group. Qt ignores
    // unchecking the checked one; it is cleared when the loop checks another.
    if (auto* b = qobject_cast<QRadioButton*>(w)) b->setChecked(c.checked);
    if (auto* b = qobject_cast<QComboBox*>(w)) {
      b->clear();
      for (const std::string& item : c.items) b->addItem(ToQString(item));
      // The items must be in place before the index is set; -1 leaves nothing selected.
      b->setCurrentIndex(c.selection);
    }
    if (auto* b = qobject_cast<QListWidget*>(w)) {
      b->clear();
      for (const std::string& item : c.items) b->addItem(ToQString(item));
      b->setCurrentRow(c.selection);
    }
  }
  loading_ = false;
  // Done after the texts are loaded, so that selectAll covers the new text and typing replaces it.
  if (QWidget* w = findChild<QWidget*>(IdName(page_->controls().TakeFocus()))) {
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  }
}

void QtPageWidget::Store() {
  // A page that was never shown has no widgets, and its control set stays as it is.
  if (!built_ || custom_ != nullptr) return;
  ControlSet& set = page_->controls();
  for (int id : set.Order()) {
    QWidget* w = findChild<QWidget*>(IdName(id));
    if (w == nullptr) continue;
    if (auto* e = qobject_cast<QLineEdit*>(w)) set.SetText(id, FromQString(e->text()));
    if (auto* b = qobject_cast<QCheckBox*>(w)) set.SetChecked(id, b->isChecked());
    if (auto* b = qobject_cast<QRadioButton*>(w)) set.SetChecked(id, b->isChecked());
    if (auto* b = qobject_cast<QComboBox*>(w)) set.Select(id, b->currentIndex());
    if (auto* b = qobject_cast<QListWidget*>(w)) set.Select(id, b->currentRow());
  }
}

}  // namespace qvnx::console
