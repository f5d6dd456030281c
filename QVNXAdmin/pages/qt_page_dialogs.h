#pragma once
// The modal dialogs of the Modems and Address Space pages and the Logging page's folder browser as Qt
// shows them. Each runs on the console's thread and blocks it until the user closes the dialog.

#include "QVNXAdmin/pages/address_space_page_logic.h"
#include "QVNXAdmin/pages/modem_dialog_logic.h"
#include "QVNXAdmin/pages/page_logic.h"

namespace qvnxadmin {

// "Modem Configuration" (218 x 74 dialog units in the template).
class QtModemDialogRunner : public ModemDialogRunner {
 public:
  bool Run(ModemDialogLogic& dialog) override;
};

// "Edit Addressing".
class QtEditAddressingRunner : public EditAddressingRunner {
 public:
  bool Run(EditAddressingLogic& dialog) override;
};

// The directory dialog; the title is the one the page gives.
class QtFolderBrowser : public FolderBrowser {
 public:
  bool BrowseForFolder(const std::string& title, std::string& path) override;
};

}  // namespace qvnxadmin
