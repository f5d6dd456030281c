/*
 * Moves the connector's general settings between the node's configuration and a set of dialog
 * controls. ShowStored fills the controls from the configuration. On the way back, Exchange parses
 * the heartbeat and the export time into members and stops at the first bad field. Store then
 * writes those members together with the remaining control texts, so it relies on a successful
 * Exchange just before it.
 */
#include "QVNXAdmin/pages/page_general.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "QVNXAdmin/snapin_ids.h"
#include "common/config/export_time.h"
#include "platform/base/strings.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

namespace {

using qvnx::console::ControlKind;

constexpr PageInfo kInfo{"General", 160, "QuorvaneEX.chm::General Tab (Connector Properties).htm"};

bool Contains(const std::string& text, const char* a, const char* b) {
  return text.find(a) != std::string::npos || text.find(b) != std::string::npos;
}

// An unsigned decimal number between blanks, as the class library's data exchange takes one.
bool ReadUnsigned(const std::string& text, uint32_t& value) {
  const std::string_view digits = qvnx::base::Trim(text);
  // Ten digits at most keep the 64-bit sum below from overflowing. Leading zeros count too, so
  // eleven characters are refused even for a small number.
  if (digits.empty() || digits.size() > 10) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // 2147483647 passes and 2147483648 is refused, so the cast to int32_t in Store loses nothing.
  if (v > INT32_MAX) return false;  // stored in a signed 32-bit line
  value = static_cast<uint32_t>(v);
  return true;
}

// A number field: the dialog's edit takes digits only.
void AddNumber(qvnx::console::ControlSet& set, int id, const char* caption, const std::string& value) {
  qvnx::console::Control& field = set.Add(id, ControlKind::kEdit, caption);
  field.text = value;
  field.digits = true;
}

}  // namespace

std::string FormatPickerTime(int hour, int minute) {
  // Hours 0 and 12 both show as 12: (0, 0) gives 12:00AM, (13, 5) gives 01:05PM.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d%s", h12, minute, hour < 12 ? "AM" : "PM");
  return text;
}

bool ParsePickerTime(const std::string& text, int& hour, int& minute) {
  const std::string t = qvnx::base::ToUpper(qvnx::base::Trim(text));
  int h = 0, m = 0;
  char marker[3] = {};
  int used = 0;
  // %n is not counted in the result, so a full match returns 3. Comparing used with the length
  // refuses trailing text: 07:30AMX stops after 7 of 8 characters. The blank in the format also
  // matches no blank at all.
  if (std::sscanf(t.c_str(), "%2d:%2d %2[APM]%n", &h, &m, marker, &used) != 3 || used != static_cast<int>(t.size())) {
    return false;
  }
  const std::string tt = marker;
  // The scan set also lets through "A" or "PA", so the marker is compared whole. The outputs stay
  // untouched on failure.
  if ((tt != "AM" && tt != "PM") || h < 1 || h > 12 || m < 0 || m > 59) return false;
  // The remainder turns 12 into 0 before the afternoon offset: 12:15AM gives hour 0, 12:15PM gives
  // 12 and 07:30PM gives 19.
  hour = h % 12 + (tt == "PM" ? 12 : 0);
  minute = m;
  return true;
}

CPropPageGeneral::CPropPageGeneral(const PageContext& context, GatewayConfig& config)
    : ConnectorPage(kInfo, context), config_(config) {
  auto& set = controls();
  set.Add(IDC_GENERAL_NAME, ControlKind::kLabel);
  AddNumber(set, IDC_MAX_RETRIES, "Maximum Retries on Failure:", "");
  AddNumber(set, IDC_MAX_TEXT_MESSAGES, "Max. Text Messages per Message:", "");
  set.Add(IDC_AUTO_EXPORT, ControlKind::kCheckBox, "Auto-Export Device List at:");
  set.Add(IDC_AUTO_EXPORT_TIME, ControlKind::kEdit);
  set.Add(IDC_MESSAGE_FORMAT, ControlKind::kEdit, "Message Format: (Choose Help for format settings)");
  set.Add(IDC_SIGNATURE_SEPARATOR, ControlKind::kEdit, "Auto Signature Separator:");
  set.Add(IDC_PRIMARY_SERVER, ControlKind::kEdit, "Primary Server Name:");
  AddNumber(set, IDC_HEARTBEAT, "Heartbeat Interval (in minutes):", "");
  ShowStored();
}

void CPropPageGeneral::ShowStored() {
  const config::ConnectorConfig& c = config_.Config;
  auto& set = controls();
  set.SetText(IDC_GENERAL_NAME, config_.DisplayName);
  set.SetText(IDC_MAX_RETRIES, c.RetryCounter);
  set.SetText(IDC_MAX_TEXT_MESSAGES, std::to_string(c.MaxTextMessagesPerMessage));
  set.SetChecked(IDC_AUTO_EXPORT, c.AutoExportTime != 0);
  int hour = 0, minute = 0;
  // Both parts fall back to 0 together, so FormatPickerTime gets a valid hour and the field reads
  // 12:00AM.
  if (!config::SplitAutoExportTime(c.AutoExportTime, hour, minute) || hour < 0) hour = minute = 0;
  set.SetText(IDC_AUTO_EXPORT_TIME, FormatPickerTime(hour, minute));
  set.SetText(IDC_MESSAGE_FORMAT, c.MessageFormat);
  set.SetText(IDC_SIGNATURE_SEPARATOR, c.SignatureSeparator);
  set.SetText(IDC_PRIMARY_SERVER, c.ServerName);
  // A negative stored interval shows as 0, because ReadUnsigned takes no sign and Exchange would
  // refuse the page.
  set.SetText(IDC_HEARTBEAT, std::to_string(std::max(c.HeartbeatInterval, 0)));
}

bool CPropPageGeneral::Exchange() {
  const auto& set = controls();
  if (!ReadUnsigned(set.Text(IDC_HEARTBEAT), heartbeat_)) {
    return ExchangeFailed(IDC_HEARTBEAT, "Please enter an unsigned integer.");
  }
  // The time is parsed only while the box is checked, so a bad text does not block the page when
  // the export is off.
  if (set.Checked(IDC_AUTO_EXPORT) && !ParsePickerTime(set.Text(IDC_AUTO_EXPORT_TIME), export_hour_, export_minute_)) {
    return ExchangeFailed(IDC_AUTO_EXPORT_TIME, "Please enter a time of day as hh:mm followed by AM or PM.");
  }
  return true;
}

void CPropPageGeneral::Store() {
  const auto& set = controls();
  config::ConnectorConfig& c = config_.Config;
  // Exchange does not check this field or the next one, so the limits are applied here: at least 0
  // retries and at least 1 text message.
  c.RetryCounter = std::to_string(std::max(qvnx::base::StrToL32(set.Text(IDC_MAX_RETRIES), 10), 0));
  c.MaxTextMessagesPerMessage = std::max(qvnx::base::StrToL32(set.Text(IDC_MAX_TEXT_MESSAGES), 10), 1);
  c.SignatureSeparator = set.Text(IDC_SIGNATURE_SEPARATOR);
  c.MessageFormat = set.Text(IDC_MESSAGE_FORMAT);
  c.ServerName = set.Text(IDC_PRIMARY_SERVER);
  // Both flags are derived from the format text: "%f: %s" sets the two of them.
  c.IncludeFrom = Contains(c.MessageFormat, "%f", "%F");
  c.IncludeSubject = Contains(c.MessageFormat, "%s", "%S");
  // This only warns; the format has been stored and the rest of the page still follows.
  if (!Contains(c.MessageFormat, "%m", "%M")) QvnxMessageBox(kAdminCaption, kNoBodyWarning, MB_ICONEXCLAMATION | MB_OK);
  c.HeartbeatInterval = static_cast<int32_t>(heartbeat_);
  // Zero stands for no export; ShowStored shows it as an unchecked box.
  c.AutoExportTime = set.Checked(IDC_AUTO_EXPORT) ? config::MakeAutoExportTime(export_hour_, export_minute_) : 0;
}

}  // namespace qvnxadmin
