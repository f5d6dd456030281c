/*
 * Shows a provider's name, service type and access list, and passes what the user does on to the
 * model. The list widget holds display text only: the entries live in the model and are matched by
 * row number, so after a list action Refresh() rebuilds the rows from the model. The constructor
 * creates the controls before it connects them, and connects them before it shows the first state.
 * The caller's entry is written through model_.Accept() when the user presses OK.
 */
#include "common/access_ui/widgets/provider_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/access_ui/widgets/qt_text.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace access_ui {

namespace pd = provider_dialog;

ProviderDialog::ProviderDialog(ServiceProviderEntry& entry, AccessDialogHost& host, QWidget* parent)
    : QDialog(parent), model_(entry, host) {
  setWindowTitle(ToQt(pd::kCaption));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(MakeNameRow());
  layout->addLayout(MakeTypeRow());
  layout->addWidget(MakeAccessList());
  layout->addWidget(MakeButtons());
  // All controls must exist by now. Setting the name in ShowModel() can already fire textChanged,
  // whose handler uses ok_.
  ConnectControls();
  ShowModel();
}

QLayout* ProviderDialog::MakeNameRow() {
  auto* row = new QHBoxLayout();
  // Kept as a member so that ShowModel() can grey the label together with the name field.
  nameLabel_ = new QLabel("Service Provider Name", this);
  nameLabel_->setObjectName("1060");
  name_ = new QLineEdit(this);
  name_->setObjectName(QString::number(pd::kName));
  row->addWidget(nameLabel_);
  row->addWidget(name_);
  return row;
}

QLayout* ProviderDialog::MakeTypeRow() {
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel("Service Type:", this));
  alphanumeric_ = new QRadioButton("Alphanumeric", this);
  alphanumeric_->setObjectName(QString::number(pd::kAlphanumeric));
  numeric_ = new QRadioButton("Numeric", this);
  numeric_->setObjectName(QString::number(pd::kNumeric));
  // The group makes the two types exclude each other. Neither is marked while the model reports
  // kNoType, as it does for an entry with id 0.
  auto* types = new QButtonGroup(this);
  types->addButton(alphanumeric_);
  types->addButton(numeric_);
  row->addWidget(alphanumeric_);
  row->addWidget(numeric_);
  return row;
}

QWidget* ProviderDialog::MakeAccessList() {
  auto* group = new QGroupBox("Access Numbers and Addresses", this);
  auto* groupLayout = new QHBoxLayout(group);
  list_ = new QListWidget(group);
  list_->setObjectName(QString::number(pd::kAccessList));
  groupLayout->addWidget(list_);
  auto* side = new QVBoxLayout();
  up_ = Button(pd::kUp, "Up");
  up_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  down_ = Button(pd::kDown, "Down");
  down_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  add_ = Button(pd::kAdd, "A&dd");
  delete_ = Button(pd::kDelete, "De&lete");
  // Button() creates these with the dialog as parent. Adding the side layout to the group's layout
  // moves them under the group box, and a recursive lookup by object name still finds them.
  for (QPushButton* b : {up_, down_, add_, delete_}) side->addWidget(b);
  side->addStretch();
  groupLayout->addLayout(side);
  return group;
}

QDialogButtonBox* ProviderDialog::MakeButtons() {
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok_->setObjectName("1");
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("2");
  QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
  help->setObjectName(QString::number(pd::kHelp));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] {
    // The local string owns the UTF-16 buffer and keeps it alive for the length of the call.
    std::u16string topic = qvnx::console::AnsiToWide(pd::kHelpTopic);
    // Help that cannot open leaves the page as it was.
    (void)MMCPropertyHelp(reinterpret_cast<const OLECHAR*>(topic.c_str()));
  });
  return buttons;
}

void ProviderDialog::ConnectControls() {
  // The model gets the name on each change, so clearing the field disables OK at once and typing
  // into it can enable OK again.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_.SetName(FromQt(text));
    ok_->setEnabled(model_.OkEnabled());
  });
  connect(alphanumeric_, &QRadioButton::toggled, this, [this](bool on) {
    // A switch fires toggled on both radio buttons. Without this test the one being turned off
    // would also write its type, and the result would depend on the order of the signals.
    if (on) model_.SetServiceType(ProviderDialogModel::kAlphanumericType);
  });
  connect(numeric_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) model_.SetServiceType(ProviderDialogModel::kNumericType);
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing and refilling the list changes the current row. Without this guard those changes
    // would overwrite the model's selection and start another Refresh() inside the running one.
    if (refreshing_) return;
    model_.Select(row);
    Refresh();
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The row is read before Refresh(), which deletes the item.
    model_.Edit(list_->row(item));
    Refresh();
  });
  connect(add_, &QPushButton::clicked, this, [this] { model_.Add(); Refresh(); });
  connect(delete_, &QPushButton::clicked, this, [this] { model_.Delete(); Refresh(); });
  connect(up_, &QPushButton::clicked, this, [this] { model_.MoveUp(); Refresh(); });
  connect(down_, &QPushButton::clicked, this, [this] { model_.MoveDown(); Refresh(); });
}

void ProviderDialog::ShowModel() {
  name_->setText(ToQt(model_.Name()));
  name_->setEnabled(model_.NameEnabled());
  nameLabel_->setEnabled(model_.NameEnabled());
  alphanumeric_->setEnabled(model_.AlphanumericEnabled());
  // With kNoType both comparisons are false, so both buttons stay unmarked.
  alphanumeric_->setChecked(model_.ServiceType() == ProviderDialogModel::kAlphanumericType);
  numeric_->setChecked(model_.ServiceType() == ProviderDialogModel::kNumericType);
  ok_->setEnabled(model_.OkEnabled());
  Refresh();
  name_->setFocus();
}

QPushButton* ProviderDialog::Button(int id, const QString& text) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::number(id));
  // Push buttons in a dialog are auto-default, so Enter could press one of these. Turning that off
  // leaves Enter to the OK button.
  b->setAutoDefault(false);
  return b;
}

// Rebuilds the rows from DisplayItems(), which keeps secrets out of the widget, and then restores
// the selection from the model. After Down on row 0 of two entries the model has swapped them and
// selected 1, so row 1 is made current here.
void ProviderDialog::Refresh() {
  refreshing_ = true;
  list_->clear();
  for (const std::string& item : model_.DisplayItems()) list_->addItem(ToQt(item));
  list_->setCurrentRow(model_.Selection());
  refreshing_ = false;
  // These three need a selected entry, while Add works without one. Up stays enabled on the first
  // row and Down on the last, where the model leaves the order as it is.
  for (QPushButton* b : {up_, down_, delete_}) b->setEnabled(model_.ItemButtonsEnabled());
}

void ProviderDialog::accept() {
  // If the model refuses, for example because the name is empty, the dialog stays open.
  if (model_.Accept()) QDialog::accept();
}

}  // namespace access_ui
