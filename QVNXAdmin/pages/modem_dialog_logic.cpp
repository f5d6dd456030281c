/*
 * Lets the user pick a modem type, a port and an init string for one record. Init builds both
 * drop-down lists, preselects what the record holds and then decides whether OK is available.
 * Choosing a type later loads that type's init string, and OnOK copies the three texts into the
 * record. types_ and the items of the type list share one order, so a selection index serves for
 * both.
 */
#include "QVNXAdmin/pages/modem_dialog_logic.h"

#include <algorithm>

#include "QVNXAdmin/pages/serial_ports.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

using qvnx::base::EqualsNoCase;
using qvnx::console::ControlKind;

namespace {

constexpr const char* kHelpTopic =
    "QuorvaneEX.chm::Modem Configuration (Modems Tab-Connector Properties).htm";

// The item equal to `text` (ASCII case ignored); -1 when none.
int FindExact(const std::vector<std::string>& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (EqualsNoCase(items[i], text)) return static_cast<int>(i);
  }
  return -1;
}

// The item equal to `text`, else the first that begins with it; -1 for an empty text or none.
int FindType(const std::vector<std::string>& items, const std::string& text) {
  // An empty text is a prefix of every string, so without this check the second pass could select
  // the first item for a record that has no type.
  if (text.empty()) return -1;
  int exact = FindExact(items, text);
  if (exact >= 0) return exact;
  // Runs only when no item matches in full. For "Fax 56" and the items "Fax 56K" and "Fax 56K
  // Plus" it gives index 0.
  for (size_t i = 0; i < items.size(); ++i) {
    if (qvnx::base::StartsWithNoCase(items[i], text)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

ModemDialogLogic::ModemDialogLogic(ConfiguredModem& record, std::string computer_name, const CModemList& list)
    : record_(record), computer_name_(std::move(computer_name)), list_(list) {
  controls_.Add(IDC_MODEM_TYPE, ControlKind::kComboBox, "Type");
  controls_.Add(IDC_MODEM_PORT, ControlKind::kComboBox, "Port").items = {"NONE", "COM1", "COM2", "COM3", "COM4"};
  controls_.Add(IDC_MODEM_INIT, ControlKind::kEdit, "Initialization");
  controls_.Add(IDC_MODEM_OK, ControlKind::kButton, "&OK").enabled = false;
  controls_.Add(IDC_MODEM_CANCEL, ControlKind::kButton, "&Cancel");
  controls_.Add(IDC_MODEM_HELP, ControlKind::kButton, "&Help");
}

void ModemDialogLogic::Init() {
  FillTypes();
  FillPorts();
  // Set after the lists are filled, so the dialog opens with the record's own init string and not
  // the default of its type.
  controls_.SetText(IDC_MODEM_INIT, record_.init_string);
  UpdateOk();
}

void ModemDialogLogic::FillTypes() {
  const std::string path = ModemsDatPath(computer_name_);
  if (ReadModemsDat(path, types_) != ERROR_SUCCESS) {
    std::string text = "Unable to open the modem data file at " + path +
                       ".  Please be sure the share name \"QuorvaneEX\" is configured on server " + computer_name_ +
                       " and that the account under which you are currently logged in with has read permissions.";
    QvnxMessageBox("Modem Configuration Error", text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  // The list is sorted, as the sorted drop-down list shows it; each item keeps its line.
  std::stable_sort(types_.begin(), types_.end(), [](const ModemType& a, const ModemType& b) {
    return qvnx::base::CompareNoCase(a.type, b.type) < 0;
  });
  // Built after the sort, so that item i describes types_[i]; OnControlEvent relies on this when
  // it looks up the init string.
  std::vector<std::string> items;
  for (const ModemType& t : types_) items.push_back(t.type);
  controls_.SetItems(IDC_MODEM_TYPE, items, FindType(items, record_.type));
}

void ModemDialogLogic::FillPorts() {
  std::vector<std::string> items = controls_.Get(IDC_MODEM_PORT).items;
  std::vector<std::string> ports;
  // Ports found on the computer are added to the fixed items unless already listed. If the query
  // fails, COM5 to COM9 are offered instead.
  if (ListSerialPorts(computer_name_, ports)) {
    for (const std::string& p : ports) {
      if (FindExact(items, p) < 0) items.push_back(p);
    }
  } else {
    for (const char* p : {"COM5", "COM6", "COM7", "COM8", "COM9"}) items.push_back(p);
  }
  // Two modems never share a port; any number may have "NONE".
  for (const ConfiguredModem* other : list_.Records()) {
    // The record is recognised by its address, so its own port stays in the list; a copy of the
    // record would not be skipped.
    if (other == &record_ || EqualsNoCase(other->port, "NONE")) continue;
    // If another modem uses COM2, the list NONE, COM1, COM2, COM3 becomes NONE, COM1, COM3. A port
    // that is not listed gives -1 and removes nothing.
    int at = FindExact(items, other->port);
    if (at >= 0) items.erase(items.begin() + at);
  }
  // A record with no port, or one whose port is not on offer, starts with no selection, and OK
  // then waits for the user to choose.
  controls_.SetItems(IDC_MODEM_PORT, items, record_.port.empty() ? -1 : FindExact(items, record_.port));
}

void ModemDialogLogic::UpdateOk() {
  // Both lists need a selection. Index 0 counts, so "NONE" is a valid port choice.
  if (controls_.Get(IDC_MODEM_TYPE).selection >= 0 && controls_.Get(IDC_MODEM_PORT).selection >= 0)
    controls_.Enable(IDC_MODEM_OK, true);
}

void ModemDialogLogic::OnControlEvent(int id, ControlEvent event) {
  if (id == IDC_MODEM_TYPE && event == ControlEvent::kSelChanged) {
    int sel = controls_.Get(IDC_MODEM_TYPE).selection;
    // Replaces whatever the init field holds, including text the user typed before changing the
    // type.
    if (sel >= 0 && sel < static_cast<int>(types_.size())) controls_.SetText(IDC_MODEM_INIT, types_[sel].init_string);
    UpdateOk();
  } else if (id == IDC_MODEM_PORT && event == ControlEvent::kSelChanged) {
    UpdateOk();
  } else if (id == IDC_MODEM_HELP && event == ControlEvent::kClicked) {
    // Help that cannot open leaves the page as it was.
    (void)MMCPropertyHelp(qvnx::console::AnsiToWide(kHelpTopic).c_str());
  }
}

void ModemDialogLogic::OnOK() {
  std::string init = controls_.Text(IDC_MODEM_INIT);
  // Removes every "~" and closes the gaps, so "AT~Z~" is stored as "ATZ". The dialog's field keeps
  // the typed text.
  init.erase(std::remove(init.begin(), init.end(), '~'), init.end());
  record_.init_string = init;
  record_.type = controls_.Text(IDC_MODEM_TYPE);
  record_.port = controls_.Text(IDC_MODEM_PORT);
}

}  // namespace qvnxadmin
