#pragma once
// The Reminders page's logic (CPropPageReminders): the calendar reminder feature of the connector
// service. It edits RemindersEnabled, RemindersAccount, RemindersPassword, RemindersScanInterval and
// ReminderTemplate of the node's ConnectorConfig and no other member.
//
// The password is a secret: the page holds it only in its masked field and hands it only to
// RemindersPassword, which the configuration stores in its protected form
// (common/config/reminder_password.h). A stored password that this computer cannot decrypt shows as an
// empty field and is kept as stored unless the user types a new one.

#include <string>

#include "QVNXAdmin/pages/page_logic.h"
#include "common/config/connector_config.h"

namespace qvnxadmin {

enum RemindersControl : int {
  IDC_REM_ENABLE = 1028,
  IDC_REM_ACCOUNT = 1026,
  IDC_REM_PASSWORD = 1027,
  IDC_REM_INTERVAL = 1029,
  IDC_REM_TEMPLATE = 1030,
  IDC_REM_RIGHTS_TEXT = 2001,    // static texts, no ids in the template; ours for the control set
  IDC_REM_TEMPLATE_TEXT = 2002,
};

// The scan interval as stored: 1 to 999 minutes.
int32_t ClampScanInterval(int32_t minutes);

class RemindersPageLogic : public ConnectorPageLogic {
 public:
  RemindersPageLogic(config::ConnectorConfig& config, std::string computer_name, MarkChanged mark_changed);

  void Init() override;
  // Shows the members again (after a save that failed, what the directory stores).
  void ShowMembers();
  void OnControlEvent(int id, ControlEvent event) override;
  bool Validate() override;
  void Apply() override;

 private:
  config::ConnectorConfig& config_;
  std::string computer_name_;  // held, not used
  bool password_typed_ = false;
};

}  // namespace qvnxadmin
