#pragma once
// The Qt provider dialog ("Service Properties"): shows a ProviderDialogModel and forwards the user's
// actions to it. Widgets carry the dialog's control ids as object names. The access list shows each
// entry with its secret written empty.

#include <QDialog>

#include "common/access_ui/provider_dialog_model.h"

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
  QPushButton* Button(int id, const QString& text);
  void Refresh();

  ProviderDialogModel model_;
  QLineEdit* name_;
  QRadioButton* alphanumeric_;
  QRadioButton* numeric_;
  QListWidget* list_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* delete_;
  QPushButton* ok_;
  bool refreshing_ = false;
};

}  // namespace access_ui
