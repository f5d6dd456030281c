#pragma once
// Helpers of the page tests: which ConnectorConfig lines an apply changed (compared as the connector
// object stores the text), and scripted answers for the pages' modal dialogs and the folder browser.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QVNXAdmin/pages/address_space_page_logic.h"
#include "QVNXAdmin/pages/modem_dialog_logic.h"
#include "QVNXAdmin/pages/page_logic.h"
#include "common/config/connector_config.h"
#include "common/config/reminder_password.h"

namespace qvnxadmin::testing {

inline std::vector<std::string> StoredLines(const config::ConnectorConfig& c) {
  std::string text;
  config::BuildConnectorConfig(c, text);
  std::vector<std::string> lines;
  std::string line;
  while (config::GetNextConfigLine(text, line)) lines.push_back(line);
  return lines;
}

// Two stored lines hold the same value: equal texts, or (line 34) the same password, since every
// protection of a password draws a new nonce.
inline bool SameStoredValue(int line, const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (line != 34) return false;
  std::string pa, pb;
  return config::UnprotectReminderPassword(a, pa) == S_OK && config::UnprotectReminderPassword(b, pb) == S_OK &&
         pa == pb;
}

// The numbers of the lines whose stored value differs.
inline std::set<int> ChangedLines(const config::ConnectorConfig& before, const config::ConnectorConfig& after) {
  std::vector<std::string> a = StoredLines(before), b = StoredLines(after);
  std::set<int> changed;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int line = static_cast<int>(i);
    if (i >= a.size() || i >= b.size() || !SameStoredValue(line, a[i], b[i])) changed.insert(line);
  }
  return changed;
}

// The stored text read back by the service's configuration reader.
inline config::ConnectorConfig ReadBack(const config::ConnectorConfig& c, const std::string& program_dir = "/p") {
  std::string text;
  config::BuildConnectorConfig(c, text);
  config::ConnectorConfig out = config::DefaultConnectorConfig(program_dir);
  config::ParseConnectorConfig(text, program_dir, out);
  return out;
}

struct ScriptedBrowser : FolderBrowser {
  bool BrowseForFolder(const std::string& title, std::string& path) override {
    titles.push_back(title);
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
  std::string answer;  // empty: the user cancels
  std::vector<std::string> titles;
};

struct ScriptedModemDialog : ModemDialogRunner {
  bool Run(ModemDialogLogic& dialog) override {
    dialog.Init();
    ++runs;
    // OK can only be pressed while it is enabled.
    bool ok = script && script(dialog) && dialog.controls().Enabled(IDC_MODEM_OK);
    if (ok) dialog.OnOK();
    return ok;
  }
  std::function<bool(ModemDialogLogic&)> script;  // plays the user; true = OK
  int runs = 0;
};

struct ScriptedAddressDialog : EditAddressingRunner {
  bool Run(EditAddressingLogic& dialog) override {
    ++runs;
    seen_address = dialog.controls().Text(IDC_EA_ADDRESS);
    seen_cost = dialog.controls().Text(IDC_EA_COST);
    if (!ok) return false;
    dialog.controls().SetText(IDC_EA_ADDRESS, address);
    dialog.controls().SetText(IDC_EA_COST, cost);
    dialog.OnOK();
    return true;
  }
  bool ok = true;
  std::string address, cost;
  std::string seen_address, seen_cost;
  int runs = 0;
};

}  // namespace qvnxadmin::testing
