#pragma once
// The dialog host of the Qt programs: runs the protocol selection and the protocol dialogs modally on
// a parent widget and asks questions through the console's prompter.

#include <QPointer>
#include <QWidget>

#include "common/access_ui/access_dialog_host.h"
#include "common/services/service_provider_entry.h"

namespace access_ui {

class QtAccessDialogHost : public AccessDialogHost {
 public:
  explicit QtAccessDialogHost(QWidget* parent) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  std::optional<Protocol> SelectProtocol(int provider_kind) override;
  bool EditAccess(ProtocolForm& form) override;
  bool Confirm(const std::string& caption, const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

// Runs the provider dialog modally on `entry`; true after OK (the entry then rewritten).
bool RunProviderDialog(ServiceProviderEntry& entry, QWidget* parent);

}  // namespace access_ui
