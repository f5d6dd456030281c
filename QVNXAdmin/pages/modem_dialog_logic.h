#pragma once
// The "Modem Configuration" dialog's logic (CDlgConfigureModem): edits one record of the Modems page's
// CModemList. It offers the modem types of Modems.dat on the connector's share and the serial ports of
// the connector's computer, less the ports that other modems use ("NONE" may be shared). The record is
// written only by OnOK.

#include <string>
#include <vector>

#include "QVNXAdmin/pages/modem_list.h"
#include "QVNXAdmin/pages/modems_dat.h"
#include "QVNXAdmin/pages/page_logic.h"

namespace qvnxadmin {

enum ModemDialogControl : int {
  IDC_MODEM_TYPE = 1040,
  IDC_MODEM_PORT = 1066,
  IDC_MODEM_INIT = 1100,
  IDC_MODEM_OK = 1,
  IDC_MODEM_CANCEL = 2,
  IDC_MODEM_HELP = 1136,
};

class ModemDialogLogic {
 public:
  // `record` belongs to `list`; both must outlive the dialog.
  ModemDialogLogic(ConfiguredModem& record, std::string computer_name, const CModemList& list);

  // Reads Modems.dat and the ports and fills the controls. When Modems.dat cannot be opened the type
  // list stays empty (after the error box), so OK cannot be enabled.
  void Init();
  void OnControlEvent(int id, ControlEvent event);
  // Writes the record from the controls (a "~" typed into the init string is dropped).
  void OnOK();

  qvnx::console::ControlSet& controls() { return controls_; }
  const qvnx::console::ControlSet& controls() const { return controls_; }

 private:
  void FillTypes();
  void FillPorts();
  void UpdateOk();

  ConfiguredModem& record_;
  std::string computer_name_;
  const CModemList& list_;
  std::vector<ModemType> types_;  // in the order of the items of 1040 (sorted)
  qvnx::console::ControlSet controls_;
};

// Runs the modal dialog: true when it ended with OK (after OnOK). The program shows a Qt dialog; tests
// script the user.
class ModemDialogRunner {
 public:
  virtual ~ModemDialogRunner() = default;
  virtual bool Run(ModemDialogLogic& dialog) = 0;
};

}  // namespace qvnxadmin
