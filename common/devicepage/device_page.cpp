/*
 * Shows a device contact as a property page and writes it back on apply. OnInitDialog reads the
 * address, the record and the reminder settings, loads the providers and fills the controls. The
 * handlers then change the controls and the members behind them: `entries_` for the access list,
 * `max_page_length_` and `reminder_dn_`. On saving, PageRecord lays all this over a copy of
 * `rec_`, so record fields the page does not set pass through unchanged. The list box only shows
 * `entries_`, and its indexes are used as indexes into it.
 */
#include "common/devicepage/device_page.h"

#include <algorithm>
#include <strings.h>

#include "common/access_ui/protocol_form.h"
#include "common/device/pin_list.h"
#include "common/device/reminder_settings.h"
#include "common/device/record_address.h"
#include "common/devicepage/connector_lookup.h"
#include "common/devicepage/device_directory.h"
#include "common/devicepage/hour_grid.h"
#include "common/devicepage/page_access_list.h"
#include "common/devicepage/page_ids.h"
#include "common/devicepage/trace.h"
#include "common/directory/octets.h"
#include "common/errors/error_text.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace devicepage {

namespace {

using qvnx::console::ControlKind;
// Both an item of the service list and the service text stored when nothing is selected, so a
// saved "<None>" finds its item again on the next load.
constexpr const char* kNone = "<None>";
// The order must match ids::kRowLabels, ids::kPins and ids::kRedirectPins, because one index picks
// the label and both edits of a row.
constexpr std::array<const char*, 5> kRowNames = {"TAP/DTMF", "SNPP", "WCTP", "SMPP", "SMTP"};

// A PIN text for the trace: every character but "~" written as "*", so the trace shows how the text
// splits without showing the PINs.
std::string MaskedPins(const std::string& pins) {
  // "12~345" is traced as "**~***".
  std::string masked = pins;
  for (char& c : masked) c = c == '~' ? '~' : '*';
  return masked;
}

bool NoCaseLess(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

// The page holds its own reference on the console until the destructor releases it. Without a
// console the boxes go through QvnxMessageBox. The controls are declared here because loading
// already writes to some of them.
CProp::CProp(const std::string& path, int trace, const PageOwner& owner) : path_(path), trace_(trace), owner_(owner) {
  if (owner_.console != nullptr) owner_.console->AddRef();
  DeclareControls();
}

CProp::~CProp() {
  if (owner_.console != nullptr) owner_.console->Release();
}

std::string CProp::HelpTopic() const { return "QuorvaneEX.chm::Pager Tab (Pager Recipient Properties).htm"; }

void CProp::DeclareControls() {
  auto& c = controls();
  c.Add(ids::kService, ControlKind::kComboBox, "Service");
  c.Add(ids::kAlphanumeric, ControlKind::kRadioButton, "Alphanumeric");
  c.Add(ids::kNumeric, ControlKind::kRadioButton, "Numeric");
  c.Add(ids::kTwoWay, ControlKind::kCheckBox, "2-Way");
  c.Add(ids::kAccessList, ControlKind::kListBox, "Access Numbers and Addresses");
  c.Add(ids::kUp, ControlKind::kButton, "Up");
  c.Add(ids::kDown, ControlKind::kButton, "Down");
  c.Add(ids::kAdd, ControlKind::kButton, "A&dd");
  c.Add(ids::kDelete, ControlKind::kButton, "De&lete");
  c.Add(ids::kDifferentPins, ControlKind::kCheckBox, "Different PIN for each protocol");
  c.Add(ids::kEncryptPins, ControlKind::kCheckBox, "Encrypt PINs");
  c.Add(ids::kRedirect, ControlKind::kCheckBox, "Redirect to:");
  for (size_t i = 0; i < 5; ++i) {
    c.Add(ids::kRowLabels[i], ControlKind::kLabel).text = kRowNames[i];
    c.Add(ids::kPins[i], ControlKind::kEdit);
    c.Add(ids::kRedirectPins[i], ControlKind::kEdit);
  }
  c.Add(ids::kOverrideFormat, ControlKind::kCheckBox, "Override Message Format");
  c.Add(ids::kFrom, ControlKind::kCheckBox, "From");
  c.Add(ids::kSubject, ControlKind::kCheckBox, "Subject");
  c.Add(ids::kBody, ControlKind::kCheckBox, "Body");
  c.Add(ids::kSendCounter, ControlKind::kCheckBox, "Send Counter");
  c.Add(ids::kCounter, ControlKind::kEdit);
  c.Add(ids::kReminderSender, ControlKind::kEdit, "Forward Outlook Reminders From");
  c.Add(ids::kOutOfOffice, ControlKind::kCheckBox, "Only When Out of Office");
  c.Add(ids::kWeekdays, ControlKind::kButton, "Weekdays");
  c.Add(ids::kWeekends, ControlKind::kButton, "Weekends");
  AddHourCells(c);
}

// ---- loading ----

bool CProp::OnInitDialog() {
  // Every error shown raises `reports_`, so a different count after the two reads means that the
  // device was not read fully. Errors from the connector search and the provider file come later
  // and do not count.
  const size_t reports_before = reports_;
  GetEmailAddress(
      path_, current_address_, false, [this](uint32_t code, const std::string& m, const char* a) { ShowError(code, m, a); },
      [this](const std::string& line) { Trace(line); });
  LoadDeviceAttributes();
  load_failed_ = reports_ != reports_before;
  // Needs the loaded record, and has to come before FillControls, which shows `entries_`.
  entries_ = SplitAccessList(rec_);
  // The order is fixed: the server name leads to the provider file, and the provider names fill
  // the service list.
  FindConnectorServer();
  LoadServiceProviders(
      connector_server_, services_,
      [this](uint32_t code, const std::string& message, const char* advice) { ShowError(code, message, advice); },
      [this](const std::string& line) { Trace(line); });
  FillServices();
  FillControls();
  // Brings the enabled fields and row labels in line with the check boxes that FillControls has
  // just set.
  OnDifferentPins();
  OnOverrideFormat();
  // Taken after all filling, so that it equals what an untouched page would save; Save compares
  // with it.
  if (load_failed_) loaded_texts_ = SavedTexts();
  Refresh();
  return true;
}

void CProp::LoadDeviceAttributes() {
  std::vector<qvnx::directory::Value> values;
  std::string reminder;
  const bool read = ReadDeviceAttributes(path_, values, reminder, [this](uint32_t code, const std::string& m,
                                                                         const char* a) { ShowError(code, m, a); });
  bool found = false;
  kept_values_.clear();
  for (const qvnx::directory::Value& v : values) {
    // Only octet values can hold the record. Any other type gets an empty text here, fails the tag
    // test and is kept as it was read.
    const std::string text = v.type == qvnx::directory::ValueType::kOctets ? v.text : std::string();
    if (!text.starts_with(device::kDeviceRecordTag)) {
      kept_values_.push_back(v);
      continue;
    }
    // A tagged value is not added to the kept ones, because a save writes a new record in its
    // place; keeping it would store two.
    found = true;
    // The edits show plain PINs. The result sets the Encrypt PINs box, and a save scrambles the
    // PINs again when that box is ticked.
    if (device::ParseDeviceRecord(text, rec_)) encrypt_pins_ = device::UnscrambleRecordPins(rec_, device::CurrentPinScrambleTable());
  }
  device::ReminderSettings settings;
  if (read && device::ParseReminderSettings(reminder, settings)) {
    controls().SetChecked(ids::kOutOfOffice, settings.OnlyWhenOutOfOffice);
    reminder_dn_ = settings.UserDn;
    std::string name;
    // A failure is ignored on purpose: the name field stays empty, but the distinguished name is
    // kept, so saving without touching the field writes the same user back.
    GetReminderUserName(reminder_dn_, name);
    controls().SetText(ids::kReminderSender, name);
    reminder_resolved_ = true;
  }
  if (found) return;
  // Without a record the page starts from a new one and takes what it can from the address text.
  rec_ = device::NewDeviceRecord();
  LoadLegacyDeviceAddress();
}

void CProp::LoadLegacyDeviceAddress() {
  std::string address;
  // Here an empty path is accepted and gives an empty address. When the read fails, the new
  // record's defaults stand.
  if (!GetEmailAddress(
          path_, address, true, [this](uint32_t code, const std::string& m, const char* a) { ShowError(code, m, a); },
          [this](const std::string& line) { Trace(line); })) {
    return;
  }
  device::ReadLegacyDeviceAddress(address, rec_, encrypt_pins_, device::CurrentPinScrambleTable(),
                                  [this](const std::string& line) { Trace(line); });
}

void CProp::FillServices() {
  std::vector<std::string> names = {kNone};
  for (size_t i = 0; i < services_.GetCount(); ++i) names.push_back(services_.GetAt(i)->Name);
  // Sorting comes before the search below because the selection is an index into the sorted list.
  // Names that differ only in case keep their order.
  std::stable_sort(names.begin(), names.end(), NoCaseLess);
  // The provider of that name, without regard to case; a name that only begins another one selects
  // nothing (the device would otherwise be moved to that provider by the next save).
  int selection = -1;
  for (size_t i = 0; i < names.size() && selection < 0; ++i) {
    if (strcasecmp(names[i].c_str(), rec_.Service.c_str()) == 0) selection = static_cast<int>(i);
  }
  controls().SetItems(ids::kService, names, selection);
  Trace("Services Loaded");
}

void CProp::FillPins(const std::string& pins, const std::array<int, 5>& edits, const char* what) {
  // Only the other library traces the PIN fields, and it does so masked.
  if (!RecipientManagement()) {
    Trace(std::string(what) + " field is \"" + MaskedPins(pins) + "\"");
    const size_t tilde = pins.find('~');
    if (tilde != std::string::npos) Trace("Found tilde in " + std::string(what) + " at position " + std::to_string(tilde));
  }
  const auto split = device::SplitPinEdits(pins);
  for (size_t i = 0; i < 5; ++i) controls().SetText(edits[i], split[i]);
}

void CProp::FillControls() {
  auto& c = controls();
  // No entry is selected at first, which also disables Delete, Up and Down.
  RefillAccessList(-1);
  c.SetChecked(ids::kTwoWay, rec_.TwoWay);
  c.SetChecked(ids::kRedirect, rec_.UseAlternatePins);
  // Either list holding several PINs shows all columns, so that a save keeps every PIN that was read.
  bool different = rec_.Pins.find('~') != std::string::npos;
  FillPins(rec_.Pins, ids::kPins, "PIN");
  c.SetText(ids::kCounter, rec_.Counter);
  // Any type text other than exactly "Numeric" counts as alphanumeric, so one of the two buttons
  // is always set.
  const bool numeric = rec_.Type == "Numeric";
  c.SetChecked(ids::kNumeric, numeric);
  c.SetChecked(ids::kAlphanumeric, !numeric);
  const int32_t features = device::FeaturesValue(rec_);
  c.SetChecked(ids::kSendCounter, features & device::kSendCounter);
  c.SetChecked(ids::kFrom, features & device::kSendFrom);
  c.SetChecked(ids::kSubject, features & device::kSendSubject);
  c.SetChecked(ids::kBody, features & device::kSendBody);
  // A value of 0 or 1 leaves the override off; anything larger means that parts of the message
  // were chosen.
  c.SetChecked(ids::kOverrideFormat, features > 1);
  max_page_length_ = rec_.LegacyMaxPageLength;
  SetRowMask(c, HourRow::kWeekdays, rec_.WeekdayHours);
  SetRowMask(c, HourRow::kWeekends, rec_.WeekendHours);
  // Must wait until both lists have been looked at: "11" with the redirect list "21~22" still
  // shows all columns.
  different = different || rec_.AlternatePins.find('~') != std::string::npos;
  FillPins(rec_.AlternatePins, ids::kRedirectPins, "Temp PIN");
  c.SetChecked(ids::kDifferentPins, different);
  c.SetChecked(ids::kEncryptPins, encrypt_pins_);
}

void CProp::FindConnectorServer() {
  // The namespace is needed: without it the name would mean this member and not the free function.
  devicepage::FindConnectorServer(connector_server_, [this](uint32_t code, const std::string& message,
                                                            const char* advice) { ShowError(code, message, advice); });
}

// ---- editing ----

void CProp::RefillAccessList(int selection) {
  std::vector<std::string> shown;
  for (const std::string& e : entries_) shown.push_back(access_ui::DisplayAccessEntry(e));
  // An index past the end, as after the list has become shorter, becomes no selection.
  if (selection >= static_cast<int>(entries_.size())) selection = -1;
  controls().SetItems(ids::kAccessList, shown, selection);
  // Called directly so that the buttons follow the new selection.
  OnSelchangeAddress();
}

void CProp::OnSelchangeAddress() {
  // These three work on the selected entry, so they are off without one.
  const bool selected = controls().Get(ids::kAccessList).selection >= 0;
  for (int id : {ids::kDelete, ids::kUp, ids::kDown}) controls().Enable(id, selected);
}

void CProp::Move(int by) {
  const int sel = controls().Get(ids::kAccessList).selection;
  const int to = sel + by;
  // `sel` needs its own test: with nothing selected, moving down gives -1 + 1 = 0, which is a
  // valid target. With entry 2 selected, moving up swaps 2 and 1, and the selection follows to 1.
  if (sel >= 0 && to >= 0 && to < static_cast<int>(entries_.size())) {
    std::swap(entries_[sel], entries_[to]);
    RefillAccessList(to);
  }
  SetModified(true);
  Refresh();
}

void CProp::OnMoveUp() { Move(-1); }
void CProp::OnMoveDown() { Move(1); }

void CProp::OnAddAddress() {
  const bool alphanumeric = controls().Checked(ids::kAlphanumeric);
  if (host_ != nullptr) {
    // Leaving either dialog without a result adds nothing. The new entry goes to the end and is
    // selected, so it can be moved at once.
    if (const auto protocol = host_->SelectProtocol(alphanumeric ? 1 : 0)) {
      access_ui::ProtocolForm form = access_ui::DefaultForm(*protocol);
      if (host_->EditAccess(form)) {
        entries_.push_back(access_ui::BuildAccessEntry(form));
        RefillAccessList(static_cast<int>(entries_.size()) - 1);
      }
    }
  }
  SetModified(true);
  Refresh();
}

void CProp::OnEditAddress() {
  const int sel = controls().Get(ids::kAccessList).selection;
  if (host_ != nullptr && sel >= 0 && sel < static_cast<int>(entries_.size())) {
    // An entry that belongs to no editable protocol opens no dialog and stays as it is.
    if (const auto protocol = access_ui::EditableProtocolOf(entries_[sel])) {
      // The length to show when the entry has none of its own; it starts as the device's page
      // length.
      int32_t max_length = device::ReadDecimal(max_page_length_);
      const bool page_length_applies = *protocol == access_ui::Protocol::kTap || *protocol == access_ui::Protocol::kSmpp;
      if (RecipientManagement() && !page_length_applies) {
        // The recipient management library shows these dialogs' own default for an entry without one.
        const access_ui::ProtocolForm defaults = access_ui::DefaultForm(*protocol);
        for (const auto& field : access_ui::SpecOf(*protocol).fields) {
          if (field.kind == access_ui::FieldKind::kMaxLength) max_length = device::ReadDecimal(defaults.Value(field.id));
        }
      }
      // The dialog works on a parsed copy, so cancelling leaves the stored text exactly as it was.
      access_ui::ProtocolForm form = access_ui::ParseAccessEntry(*protocol, entries_[sel], max_length);
      if (host_->EditAccess(form)) {
        entries_[sel] = access_ui::BuildAccessEntry(form);
        RefillAccessList(sel);
      }
    }
  }
  SetModified(true);
  Refresh();
}

void CProp::OnDeleteAddress() {
  const int sel = controls().Get(ids::kAccessList).selection;
  // The range tests come first, so the question is asked only when there is something to delete.
  if (sel >= 0 && sel < static_cast<int>(entries_.size()) &&
      Confirm("Delete Address", "Are you sure you want to delete the selected address?")) {
    entries_.erase(entries_.begin() + sel);
    RefillAccessList(-1);
  }
  if (RecipientManagement()) SetModified(true);
  Refresh();
}

void CProp::OnSelchangeService() {
  const auto& box = controls().Get(ids::kService);
  if (box.selection >= 0 && box.selection < static_cast<int>(box.items.size())) {
    // A name that FindByName does not know leaves the access list and the page length alone.
    if (const ServiceProviderEntry* provider = services_.FindByName(box.items[box.selection])) {
      // The provider's list replaces the whole access list, entries added by hand included, and
      // depends on the device type chosen at this moment.
      entries_ = ServiceAccessList(*provider, controls().Checked(ids::kNumeric));
      RefillAccessList(-1);
      max_page_length_ = std::to_string(provider->DefaultMaxLength);
    }
  }
  SetModified(true);
  Refresh();
}

void CProp::OnWeekdays() {
  ToggleRow(controls(), HourRow::kWeekdays);
  SetModified(true);
  Refresh();
}

void CProp::OnWeekends() {
  ToggleRow(controls(), HourRow::kWeekends);
  SetModified(true);
  Refresh();
}

void CProp::OnTypeChange() {
  // The box is only disabled; its tick stays and is still saved.
  if (controls().Checked(ids::kNumeric)) {
    controls().Enable(ids::kTwoWay, false);
  } else if (controls().Checked(ids::kAlphanumeric)) {
    // The DTMF entries are removed for good: going back to Numeric does not bring them back.
    entries_ = WithoutDtmfEntries(entries_);
    RefillAccessList(-1);
    controls().Enable(ids::kTwoWay, true);
  }
  SetModified(true);
  Refresh();
}

void CProp::OnDifferentPins() {
  auto& c = controls();
  const bool each = c.Checked(ids::kDifferentPins);
  // Starts at 1 because the first row is always in use; with a single PIN it is the "Device ID".
  // Texts in the disabled rows are not cleared.
  for (size_t i = 1; i < 5; ++i) {
    c.Enable(ids::kPins[i], each);
    c.Enable(ids::kRedirectPins[i], each);
    c.SetText(ids::kRowLabels[i], each ? kRowNames[i] : "");
  }
  c.SetText(ids::kRowLabels[0], each ? kRowNames[0] : "Device ID");
  Refresh();
}

void CProp::OnOverrideFormat() {
  // The ticks of the disabled boxes stay, but PageRecord leaves them out while the override is
  // off.
  const bool on = controls().Checked(ids::kOverrideFormat);
  for (int id : {ids::kFrom, ids::kSubject, ids::kBody}) controls().Enable(id, on);
  SetModified(true);
  Refresh();
}

void CProp::OnChangeReminderSender(bool has_focus) {
  // Only a change made while the field has the focus needs a new lookup; a text set by the page
  // itself does not.
  if (has_focus) reminder_resolved_ = false;
  SetModified(true);
}

void CProp::OnKillfocusReminderSender() {
  const std::string text = controls().Text(ids::kReminderSender);
  // An empty field means no reminder user, so nothing is looked up.
  if (text.empty()) {
    reminder_dn_.clear();
    return;
  }
  // A failed lookup leaves `reminder_dn_` empty, so a save would then store no user. Comparing
  // with S_OK also rejects the success code for no match.
  reminder_resolved_ = ResolveReminderUser(text, reminder_dn_) == S_OK;
  Refresh();
}

// ---- saving ----

std::string CProp::PinList(const std::array<int, 5>& edits) const {
  std::array<std::string, 5> pins;
  for (size_t i = 0; i < 5; ++i) pins[i] = controls().Text(edits[i]);
  // The check box state is passed along, so the joining code knows whether the rows stand for
  // separate PINs.
  return device::JoinPinEdits(pins, controls().Checked(ids::kDifferentPins));
}

std::string CProp::BuildDeviceAddress() const {
  const auto& c = controls();
  const bool encrypt = c.Checked(ids::kEncryptPins);
  device::DeviceAddressParts parts;
  parts.Alphanumeric = c.Checked(ids::kAlphanumeric);
  parts.TwoWay = c.Checked(ids::kTwoWay);
  parts.AccessList = JoinAccessList(entries_);
  // An alphanumeric device is addressed by its redirect PINs while redirecting is on. A numeric
  // one uses the first PIN alone, whatever the other boxes say.
  if (parts.Alphanumeric) {
    parts.Pins = PinList(c.Checked(ids::kRedirect) ? ids::kRedirectPins : ids::kPins);
  } else {
    parts.Pins = c.Text(ids::kPins[0]);
  }
  // Works on PINs read fresh from the edits. Those in PageRecord may be scrambled already and are
  // never the redirect ones.
  if (encrypt) device::ScramblePins(parts.Pins);
  // The other fields come from the same source as the stored record, so address and record agree.
  const device::DeviceRecord rec = PageRecord();
  parts.MaxPageLength = rec.LegacyMaxPageLength;
  parts.Features = rec.Features;
  parts.MaxPages = rec.MaxPages;
  parts.WeekdayHours = rec.WeekdayHours;
  parts.WeekendHours = rec.WeekendHours;
  // The address type that was read is kept; a device without one gets "PAGE:".
  return AddressPrefix(current_address_) + device::BuildDeviceAddress(parts);
}

std::string CProp::BuildDeviceRecord() const { return device::BuildDeviceRecord(PageRecord()); }

device::DeviceRecord CProp::PageRecord() const {
  const auto& c = controls();
  // Starts from what was read, and only fields the page manages are replaced below.
  device::DeviceRecord r = rec_;
  r.Pins = PinList(ids::kPins);
  if (c.Checked(ids::kEncryptPins)) device::ScramblePins(r.Pins);
  r.AccessList = JoinAccessList(entries_);
  r.Counter = c.Text(ids::kCounter);
  r.LegacyMaxPageLength = max_page_length_;
  // Stored as text. FillControls recognises exactly this "Numeric" on the next load.
  r.Type = c.Checked(ids::kAlphanumeric) ? "Alphanumeric" : "Numeric";
  const auto& box = c.Get(ids::kService);
  // With no valid selection, "<None>" is stored and not the old service name.
  r.Service = box.selection >= 0 && box.selection < static_cast<int>(box.items.size()) ? box.items[box.selection] : kNone;
  int features = c.Checked(ids::kSendCounter) ? device::kSendCounter : 0;
  // The send counter counts with or without the override; the other parts are added only under it.
  if (c.Checked(ids::kOverrideFormat)) {
    if (c.Checked(ids::kFrom)) features += device::kSendFrom;
    if (c.Checked(ids::kSubject)) features += device::kSendSubject;
    if (c.Checked(ids::kBody)) features += device::kSendBody;
  }
  r.Features = std::to_string(features);
  r.WeekdayHours = RowMask(c, HourRow::kWeekdays);
  r.WeekendHours = RowMask(c, HourRow::kWeekends);
  r.TwoWay = c.Checked(ids::kTwoWay);
  r.UseAlternatePins = c.Checked(ids::kRedirect);
  r.AlternatePins = PinList(ids::kRedirectPins);
  return r;
}

std::string CProp::BuildReminderSettings() const {
  // Uses the resolved distinguished name and not the text in the field.
  return device::BuildReminderSettings({controls().Checked(ids::kOutOfOffice), reminder_dn_});
}

bool CProp::OnKillActive() {
  // A "/" in a PIN or the counter would shift every later field of the stored record.
  std::vector<int> checked(ids::kPins.begin(), ids::kPins.end());
  checked.insert(checked.end(), ids::kRedirectPins.begin(), ids::kRedirectPins.end());
  checked.push_back(ids::kCounter);
  // Stops at the first field with a "/", so one message is shown even when several fields hold
  // one. False keeps the user on the page.
  for (int id : checked) {
    if (controls().Text(id).find('/') != std::string::npos) {
      ShowError(0, "The PINs and the send counter cannot contain the character \"/\".", nullptr);
      return false;
    }
  }
  return true;
}

// Serves only to tell whether the user changed anything. It covers the address, the record and the
// reminder settings, and is never written to the directory.
std::string CProp::SavedTexts() const { return BuildDeviceAddress() + "\n" + BuildDeviceRecord() + "\n" + BuildReminderSettings(); }

void CProp::Save() {
  // After a failed load the page holds defaults, not the device: only what the user changed is saved.
  if (load_failed_ && SavedTexts() == loaded_texts_) {
    Trace("Device not saved: it could not be read and nothing was changed");
    return;
  }
  const std::string address = BuildDeviceAddress();
  qvnx::directory::Value record;
  StringToOctetArray(BuildDeviceRecord(), record);
  const auto report = [this](uint32_t code, const std::string& m, const char* a) { ShowError(code, m, a); };
  const auto trace = [this](const std::string& line) { Trace(line); };
  DeviceContactTexts texts;
  // BuildDeviceAddress uses the same prefix, so the new address replaces values of its own type.
  // For that reason `current_address_` need not be read again before a second apply.
  texts.prefix = AddressPrefix(current_address_);
  texts.address = address;
  // Recipient management makes the address the only proxy address; the other library keeps those
  // of other types.
  texts.proxy_rule = RecipientManagement() ? ProxyRule::kOnlyValue : ProxyRule::kReplaceMatching;
  // The new record goes first, followed by the values that were not records, so saving loses none
  // of them.
  texts.values = {record};
  texts.values.insert(texts.values.end(), kept_values_.begin(), kept_values_.end());
  texts.reminder = BuildReminderSettings();
  SaveDeviceContact(path_, texts, report, trace);
}

bool CProp::OnApply() {
  Save();
  // What has been written cannot be undone, so the sheet's Cancel button becomes Close.
  CancelToClose();
  SetModified(false);
  return true;
}

// The console's sheet sends the apply to the page for OK as well, so the save has run already.
void CProp::OnOK() {}

// ---- boxes and trace ----

bool CProp::Confirm(const std::string& caption, const std::string& text) {
  const uint32_t style = MB_ICONQUESTION | MB_YESNO;
  // The two boxes take their texts in opposite order: the caption first here, the message first on
  // the console.
  if (owner_.console == nullptr) return QvnxMessageBox(caption.c_str(), text.c_str(), style) == IDYES;
  int result = 0;
  // A box that cannot be shown leaves `result` 0: read as No, the safe answer.
  (void)owner_.console->MessageBox(qvnx::console::AnsiToWide(text).c_str(),
                                   qvnx::console::AnsiToWide(caption).c_str(), style, &result);
  return result == IDYES;
}

void CProp::ShowError(uint32_t code, const std::string& message, const char* advice) {
  // Counted before anything is shown, because OnInitDialog tells a failed load by this number.
  ++reports_;
  // The text is made before a box opens, since it can draw on the thread's last directory error,
  // which other calls may replace.
  const std::string text = ComposeDirectoryError(code, message, advice);
  const uint32_t style = MB_ICONEXCLAMATION | MB_OK;
  if (owner_.console == nullptr) {
    QvnxMessageBox(owner_.error_caption, text.c_str(), style);
    return;
  }
  int result = 0;
  // The error was counted above; a box that cannot be shown has no one else to tell.
  (void)owner_.console->MessageBox(qvnx::console::AnsiToWide(text).c_str(),
                                   qvnx::console::AnsiToWide(owner_.error_caption).c_str(), style, &result);
}

// As in FindConnectorServer, the namespace picks the free function; the page adds its event source
// and trace setting.
void CProp::Trace(const std::string& line) { devicepage::Trace(owner_.event_source, trace_, line); }

void CProp::Refresh() {
  // The callback may be unset, and then there is nothing to redraw.
  if (refresh_) refresh_();
}

}  // namespace devicepage
