/*
 * Moves the reminder settings between the node's configuration and the page's control set. The
 * constructor adds the controls and fills them, user events mark the page as changed without
 * touching the configuration, and Apply alone writes it. Validate has to pass before Apply,
 * because it is the step that reports an interval that is no integer. password_typed_ carries from
 * the events to Apply, where it decides whether an unreadable stored password is dropped.
 */
#include "QVNXAdmin/pages/reminders_page_logic.h"

namespace qvnxadmin {

using qvnx::console::ControlKind;

// Values below the range become 1 and values above it 999: 0 gives 1, 1500 gives 999, 15 stays.
int32_t ClampScanInterval(int32_t minutes) { return minutes < 1 ? 1 : minutes > 999 ? 999 : minutes; }

RemindersPageLogic::RemindersPageLogic(config::ConnectorConfig& config, std::string computer_name,
                                       MarkChanged mark_changed)
    : ConnectorPageLogic(std::move(mark_changed)), config_(config), computer_name_(std::move(computer_name)) {
  controls_.Add(IDC_REM_ENABLE, ControlKind::kCheckBox, "Enable Reminder Messaging on this Server");
  controls_.Add(IDC_REM_RIGHTS_TEXT, ControlKind::kLabel,
                "Reminder messaging requires the use of an account with \"Receive As\" and \"Send As\" rights on "
                "all maibox stores that contain mailboxes to be monitored.  Please enter the credentials of an "
                "account with these rights.");
  controls_.Add(IDC_REM_ACCOUNT, ControlKind::kEdit, "Account");
  controls_.Add(IDC_REM_PASSWORD, ControlKind::kEdit, "Password");
  controls_.Add(IDC_REM_INTERVAL, ControlKind::kEdit, "Scan Interval");
  controls_.Add(IDC_REM_TEMPLATE, ControlKind::kEdit, "Message Template");
  controls_.Add(IDC_REM_TEMPLATE_TEXT, ControlKind::kLabel,
                "For template, use %H for start hour, %M for start minute, %P for start time am/pm indicator, %h "
                "for end hour, %m for end minute, %p for end time am/pm indicator, %s for subject, %l for "
                "location, %d for description");
  // The page values are copied at construction; the class library's initialisation shows them.
  ShowMembers();
}

void RemindersPageLogic::ShowMembers() {
  controls_.SetChecked(IDC_REM_ENABLE, config_.RemindersEnabled);
  controls_.SetText(IDC_REM_ACCOUNT, config_.RemindersAccount);
  controls_.SetText(IDC_REM_PASSWORD, config_.RemindersPassword);
  // Shown as stored, without the clamp; a value out of range is corrected only when Apply writes
  // it back.
  controls_.SetText(IDC_REM_INTERVAL, std::to_string(config_.RemindersScanInterval));
  controls_.SetText(IDC_REM_TEMPLATE, config_.ReminderTemplate);
  // Reset last: the field shows the stored password again, so nothing counts as typed.
  password_typed_ = false;
}

// Nothing is left to do, since the constructor filled the controls; calling this again keeps what
// the user typed.
void RemindersPageLogic::Init() {}

void RemindersPageLogic::OnControlEvent(int id, ControlEvent event) {
  // Stays set even if the user empties the field again, until ShowMembers resets it.
  if (id == IDC_REM_PASSWORD && event == ControlEvent::kTextChanged) password_typed_ = true;
  const bool text = (id == IDC_REM_ACCOUNT || id == IDC_REM_PASSWORD || id == IDC_REM_INTERVAL ||
                     id == IDC_REM_TEMPLATE) && event == ControlEvent::kTextChanged;
  if (text || (id == IDC_REM_ENABLE && event == ControlEvent::kClicked)) MarkPageChanged();
}

bool RemindersPageLogic::Validate() {
  int32_t minutes = 0;
  // Checks only that the text is an integer. A range error such as 5000 passes here and becomes
  // 999 in Apply.
  if (ExchangeSignedInt(controls_.Text(IDC_REM_INTERVAL), minutes)) return true;
  ShowIntegerExchangeError();
  return false;
}

void RemindersPageLogic::Apply() {
  int32_t minutes = config_.RemindersScanInterval;
  ExchangeSignedInt(controls_.Text(IDC_REM_INTERVAL), minutes);  // Validate ran before
  config_.RemindersEnabled = controls_.Checked(IDC_REM_ENABLE);
  config_.RemindersAccount = controls_.Text(IDC_REM_ACCOUNT);
  config_.RemindersPassword = controls_.Text(IDC_REM_PASSWORD);
  if (password_typed_) config_.RemindersPasswordUnreadable.clear();  // a new password replaces the stored one
  config_.RemindersScanInterval = ClampScanInterval(minutes);
  config_.ReminderTemplate = controls_.Text(IDC_REM_TEMPLATE);
}

}  // namespace qvnxadmin
