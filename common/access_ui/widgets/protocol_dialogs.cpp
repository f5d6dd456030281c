/*
 * Turns the protocol tables into dialogs and the widgets' contents back into a form. In
 * ProtocolDialog the constructor fills the widgets from form_, Store() copies them back, and
 * UpdateEnabled() works out from the stored values which fields are usable. accept() stores once
 * more and validates before it lets the dialog close. Widgets are not kept in members: they are
 * looked up again by object name, so names and field ids have to stay in step.
 */
#include "common/access_ui/widgets/protocol_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/access_ui/widgets/qt_text.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace access_ui {

namespace {

QString IdName(int id) { return QString::number(id); }

// The accepted signal calls accept() virtually, so ProtocolDialog's override gets to validate
// before the dialog closes.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Kinds whose line edit takes digits only. An empty text passes that filter as well, and limits
// such as the port range are left to ValidateForm() on OK.
bool IsDigitField(FieldKind kind) {
  return kind == FieldKind::kNumber || kind == FieldKind::kMaxLength || kind == FieldKind::kPort ||
         kind == FieldKind::kDigits;
}

QWidget* MakeField(const FieldSpec& field, const ProtocolSpec& spec, const std::string& value, QWidget* parent) {
  if (field.kind == FieldKind::kFlag || field.kind == FieldKind::kLimitFlag) {
    auto* box = new QCheckBox(ToQt(field.label), parent);
    box->setChecked(value == "1");
    return box;
  }
  if (field.kind == FieldKind::kChoice) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    for (const std::string& choice : spec.choices) combo->addItem(ToQt(choice));
    // Set after the choices, because adding the first item to an empty combo box selects it and
    // replaces the edit text. Being editable, the box can also hold a value that is not among the
    // choices.
    combo->setEditText(ToQt(value));
    return combo;
  }
  auto* edit = new QLineEdit(ToQt(value), parent);
  if (field.kind == FieldKind::kSecret) edit->setEchoMode(QLineEdit::Password);
  if (IsDigitField(field.kind)) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  }
  return edit;
}

}  // namespace

SelectProtocolDialog::SelectProtocolDialog(int provider_kind, QWidget* parent)
    : QDialog(parent), group_(new QButtonGroup(this)) {
  setWindowTitle(ToQt(kSelectProtocolCaption));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ToQt(kSelectProtocolText), this));
  const ProtocolSelection opening = OpenProtocolSelection(provider_kind);
  for (const ProtocolChoice& choice : ProtocolChoices()) {
    auto* radio = new QRadioButton(ToQt(choice.label), this);
    radio->setObjectName(IdName(choice.radio_id));
    radio->setChecked(choice.protocol == opening.initial);
    radio->setEnabled(choice.protocol != Protocol::kDtmf || opening.dtmf_available);
    // The protocol's enum value serves as the button id, which lets Chosen() cast the checked id
    // straight back.
    group_->addButton(radio, static_cast<int>(choice.protocol));
    layout->addWidget(radio);
  }
  layout->addWidget(OkCancel(this));
}

// Relies on one button being checked, since checkedId() returns -1 otherwise. The constructor
// checks the opening protocol, and the group lets the user switch but not clear the choice.
Protocol SelectProtocolDialog::Chosen() const { return static_cast<Protocol>(group_->checkedId()); }

ProtocolDialog::ProtocolDialog(const ProtocolForm& form, QWidget* parent) : QDialog(parent), form_(form) {
  const ProtocolSpec& spec = SpecOf(form.protocol);
  setWindowTitle(ToQt(spec.caption));
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout();
  layout->addLayout(fields);
  for (const FieldSpec& field : spec.fields) {
    QWidget* w = MakeField(field, spec, form_.Value(field.id), this);
    w->setObjectName(IdName(field.id));
    if (field.kind == FieldKind::kLimitFlag) {
      // Connected after MakeField() has set the box, so the opening value does not fire it. The
      // call at the end of the constructor covers the opening state, once all fields exist.
      connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    }
    // A check box carries its own label, so it takes the whole row, as does a field without a
    // label.
    if (qobject_cast<QCheckBox*>(w) != nullptr || field.label.empty()) {
      fields->addRow(w);
    } else {
      fields->addRow(ToQt(field.label), w);
    }
  }
  if (!spec.note.empty()) {
    auto* note = new QLabel(ToQt(spec.note), this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  layout->addWidget(OkCancel(this));
  UpdateEnabled();
}

// At most one of the three casts succeeds for a widget. If the lookup finds nothing, all of them
// give null and the form keeps its value.
void ProtocolDialog::Store() {
  for (const FieldSpec& field : SpecOf(form_.protocol).fields) {
    QWidget* w = findChild<QWidget*>(IdName(field.id));
    if (auto* box = qobject_cast<QCheckBox*>(w)) form_.SetFlag(field.id, box->isChecked());
    if (auto* combo = qobject_cast<QComboBox*>(w)) form_.Set(field.id, FromQt(combo->currentText()));
    if (auto* edit = qobject_cast<QLineEdit*>(w)) form_.Set(field.id, FromQt(edit->text()));
  }
}

void ProtocolDialog::UpdateEnabled() {
  // FieldEnabled() reads form_ and not the widgets, so the new check state has to be stored first.
  Store();
  for (const FieldSpec& field : SpecOf(form_.protocol).fields) {
    if (QWidget* w = findChild<QWidget*>(IdName(field.id))) w->setEnabled(FieldEnabled(form_, field));
  }
}

void ProtocolDialog::accept() {
  // A failed check puts form_ back but leaves the widgets as typed. With 70000 as the port the
  // user sees the warning, finds the cursor in that field and can correct the number, while Form()
  // still returns the values from before this OK.
  const ProtocolForm before = form_;
  Store();
  if (std::optional<FormError> error = ValidateForm(form_)) {
    QvnxMessageBox(SpecOf(form_.protocol).caption.c_str(), error->message.c_str(), MB_OK | MB_ICONEXCLAMATION);
    if (QWidget* w = findChild<QWidget*>(IdName(error->id))) w->setFocus();
    form_ = before;
    return;
  }
  QDialog::accept();
}

}  // namespace access_ui
