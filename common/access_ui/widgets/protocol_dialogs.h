#pragma once
// The Qt protocol dialogs: the protocol selection and one dialog per protocol, built from the
// protocol's field table (protocol_form.h). Each field's widget has the control id as its object name.
// Secrets are entered in password mode and never shown in clear.

#include <QDialog>

#include "common/access_ui/protocol_form.h"

class QButtonGroup;

namespace access_ui {

// Protocol Selection: one radio button per protocol; DTMF unavailable for an alphanumeric provider.
class SelectProtocolDialog : public QDialog {
  Q_OBJECT
 public:
  SelectProtocolDialog(int provider_kind, QWidget* parent);
  Protocol Chosen() const;

 private:
  QButtonGroup* group_;
};

// The dialog of one protocol, editing a copy of `form`; OK checks the fields (ValidateForm) and keeps
// the dialog open with a warning box on the first failure.
class ProtocolDialog : public QDialog {
  Q_OBJECT
 public:
  ProtocolDialog(const ProtocolForm& form, QWidget* parent);
  // The fields as OK accepted them.
  const ProtocolForm& Form() const { return form_; }
  void accept() override;

 private:
  void Store();
  void UpdateEnabled();

  ProtocolForm form_;
};

}  // namespace access_ui
