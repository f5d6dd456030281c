/*
 * Edits the switch for non-delivery reports and their two texts. Init copies the configuration
 * into the controls, OnControlEvent only marks the page changed, and Apply copies the controls
 * back. LimitTypedText serves twice: with the typing limit in FilterTyped, and without one in
 * Apply.
 */
#include "QVNXAdmin/pages/notification_page_logic.h"

namespace qvnxadmin {

using qvnx::console::ControlKind;

std::string LimitTypedText(const std::string& before, const std::string& typed, size_t limit) {
  std::string out;
  out.reserve(typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == '\r' || typed[i] == '\n') {
      // The LF of a CR LF pair is skipped, so "a\r\nb" becomes "a b" with one blank.
      if (typed[i] == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += typed[i];
    }
  }
  // With a limit of 125, going from 125 to 126 characters is refused, while going from 130 to 128
  // is accepted. A refused change is dropped whole, not cut to fit.
  if (out.size() > limit && out.size() > before.size()) return before;
  return out;
}

NotificationPageLogic::NotificationPageLogic(config::ConnectorConfig& config, std::string computer_name,
                                             MarkChanged mark_changed)
    : ConnectorPageLogic(std::move(mark_changed)), config_(config), computer_name_(std::move(computer_name)) {
  controls_.Add(IDC_NDR_SEND, ControlKind::kCheckBox, "Send NDR (Non-Delivery Report) on Failures");
  controls_.Add(IDC_NDR_TEXT, ControlKind::kEdit, "NDR Message");
  controls_.Add(IDC_NDR_INVALID, ControlKind::kEdit, "Invalid Address NDR Message");
}

void NotificationPageLogic::Init() {
  controls_.SetText(IDC_NDR_TEXT, config_.NdrText);
  controls_.SetText(IDC_NDR_INVALID, config_.InvalidAddressNdrText);
  controls_.SetChecked(IDC_NDR_SEND, config_.SendNdrOnFailure);
}

std::string NotificationPageLogic::FilterTyped(int id, const std::string& typed) const {
  // The control must still hold the old text here, as it is what a refused change falls back to.
  return LimitTypedText(controls_.Text(id), typed, kNdrTypedLimit);
}

void NotificationPageLogic::OnControlEvent(int id, ControlEvent event) {
  const bool text = (id == IDC_NDR_TEXT || id == IDC_NDR_INVALID) && event == ControlEvent::kTextChanged;
  if (text || (id == IDC_NDR_SEND && event == ControlEvent::kClicked)) MarkPageChanged();
}

void NotificationPageLogic::Apply() {
  // Texts are stored as typed; a line break that reached a field anyway becomes a blank, so the text
  // stays on its one configuration line.
  config_.NdrText = LimitTypedText("", controls_.Text(IDC_NDR_TEXT), std::string::npos);
  // With npos as the limit no text is refused, so the empty `before` is never returned and a long
  // stored text survives.
  config_.InvalidAddressNdrText = LimitTypedText("", controls_.Text(IDC_NDR_INVALID), std::string::npos);
  config_.SendNdrOnFailure = controls_.Checked(IDC_NDR_SEND);
}

}  // namespace qvnxadmin
