#pragma once
// The Qt provider dialog ("Service Properties"): shows a ProviderDialogModel and forwards the user's
// actions to it. Widgets carry the dialog's control ids as object names. The access list shows each
// entry with its secret written empty.

#include <QDialog>

#include "common/access_ui/provider_dialog_model.h"

class QDialogButtonBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QPushButton;

namespace access_ui {

class ProviderDialog : public QDialog {
  Q_OBJECT
 public:
  ProviderDialog(ServiceProviderEntry& entry, AccessDialogHost& host, QWidget* parent);
  void accept() override;

 private:
  // The dialog's parts, top to bottom, then the signals wired to the model and its first state shown.
  QLayout* MakeNameRow();
  QLayout* MakeTypeRow();
  QWidget* MakeAccessList();
  QDialogButtonBox* MakeButtons();
  void ConnectControls();
  void ShowModel();
  QPushButton* Button(int id, const QString& text);
  void Refresh();

  ProviderDialogModel model_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QRadioButton* alphanumeric_;
  QRadioButton* numeric_;
  QListWidget* list_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* ok_;
  bool refreshing_ = false;
};

}  // namespace access_ui
