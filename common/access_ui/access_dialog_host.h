#pragma once
// What the provider dialog and the device page ask of the program that shows their modal dialogs:
// the protocol selection, a protocol dialog, and a Yes/No question. The Qt dialogs implement it
// (widgets/qt_access_dialog_host.h); tests script it.

#include <optional>
#include <string>

#include "common/access_ui/protocol_form.h"

namespace access_ui {

class AccessDialogHost {
 public:
  virtual ~AccessDialogHost() = default;
  // Runs the protocol selection for a provider kind (0 numeric, 1 alphanumeric, see
  // OpenProtocolSelection); the chosen protocol after OK, nullopt after Cancel.
  virtual std::optional<Protocol> SelectProtocol(int provider_kind) = 0;
  // Runs the dialog of form.protocol on `form`; true after OK, the form then holding the accepted,
  // validated fields; false after Cancel, the form unchanged.
  virtual bool EditAccess(ProtocolForm& form) = 0;
  // Asks a question with Yes and No (question icon); true for Yes.
  virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
};

}  // namespace access_ui
