/*
 * Runs the address space page on control models, with rows_ as a working copy of the connector's
 * address and cost pairs. Init fills rows_ from members_; Add, Change and Remove then edit only
 * rows_, redraw the list and mark the page changed. Nothing reaches members_ until Apply, which
 * also reads the type and scope controls. ShowMembers goes the other way and loads the page again
 * from members_.
 */
#include "QVNXAdmin/pages/address_space_page_logic.h"

#include <algorithm>

#include "common/config/connector_config.h"
#include "platform/base/strings.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

using qvnx::console::ControlKind;

namespace {

constexpr const char* kCaption = "Quorvane/ex Administration";

std::string UpperWithout(const std::string& typed, char banned) {
  std::string out = qvnx::base::ToUpper(typed);
  out.erase(std::remove(out.begin(), out.end(), banned), out.end());
  return out;
}

// A Windows-1252 letter in upper case: ASCII, the accented letters of Latin-1 and the few of 0x80-0x9F.
char UpperLetter(char c) {
  // Where char is signed, a byte such as 0xE9 would be negative and miss every range test below.
  const auto u = static_cast<unsigned char>(c);
  // Capitals lie 0x20 below their small letters here, so 0xE9 becomes 0xC9. 0xF7 is the division
  // sign, and the same step would turn it into the multiplication sign.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
  // These four do not lie 0x20 from their capitals and need a case each.
  switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return qvnx::base::ToUpperAscii(c);
  }
}

// The text as the directory compares it: letters in one case, blanks at either end dropped, every run
// of blanks inside one blank.
std::string DirectoryForm(const std::string& text) {
  std::string out;
  for (char c : qvnx::base::Trim(text)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += UpperLetter(c);
  }
  return out;
}

}  // namespace

// Type and scope are not compared because all rows of the page share them.
bool SameRoutingRow(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
  return DirectoryForm(a.first) == DirectoryForm(b.first) && DirectoryForm(a.second) == DirectoryForm(b.second);
}

// In "type:address;cost" the colon ends the type and the semicolon ends the address, so each
// filter takes out the mark that would end its own field early.
std::string FilterAddressType(const std::string& typed) { return UpperWithout(typed, ':'); }
std::string FilterAddress(const std::string& typed) { return UpperWithout(typed, ';'); }

// The lowest cost is 1: a number read as 0 or -5 becomes 1.
int32_t ReadCost(const std::string& text) {
  int32_t cost = config::ReadConfigNumber(text);
  return cost < 1 ? 1 : cost;
}

EditAddressingLogic::EditAddressingLogic(std::string address, std::string cost)
    : address_(std::move(address)), cost_(std::move(cost)) {
  controls_.Add(IDC_EA_ADDRESS, ControlKind::kEdit, "Address:").text = address_;
  controls_.Add(IDC_EA_COST, ControlKind::kEdit, "Cost:").text = cost_;
}

// Until this runs, address_ and cost_ keep the values the dialog was opened with. The cost is
// taken as typed; Add and Change put it through ReadCost.
void EditAddressingLogic::OnOK() {
  address_ = FilterAddress(controls_.Text(IDC_EA_ADDRESS));
  cost_ = controls_.Text(IDC_EA_COST);
}

// The type and scope controls are filled here, but the list stays empty until Init.
AddressSpacePageLogic::AddressSpacePageLogic(AddressSpaceMembers members, EditAddressingRunner& dialogs,
                                             MarkChanged mark_changed)
    : ConnectorPageLogic(std::move(mark_changed)), members_(members), dialogs_(dialogs) {
  controls_.Add(IDC_AS_TYPE, ControlKind::kEdit, "Address Type:").text = members.address_type;
  controls_.Add(IDC_AS_LIST, ControlKind::kListBox, "Address\tCost");
  controls_.Add(IDC_AS_ADD, ControlKind::kButton, "&Add...");
  controls_.Add(IDC_AS_REMOVE, ControlKind::kButton, "&Remove");
  controls_.Add(IDC_AS_ORGANIZATION, ControlKind::kRadioButton, "Entire &organization").checked = members.scope == 0;
  controls_.Add(IDC_AS_ROUTINGGROUP, ControlKind::kRadioButton, "Routing &group").checked = members.scope == 1;
}

void AddressSpacePageLogic::Init() {
  rows_.clear();
  // An address without a cost, or a cost without an address, is left out.
  const size_t n = std::min(members_.addresses.size(), members_.costs.size());
  for (size_t i = 0; i < n; ++i) rows_.emplace_back(members_.addresses[i], std::to_string(members_.costs[i]));
  initialised_ = true;
  ShowRows(-1);
}

// Row edits not yet applied are lost here, since Init builds rows_ anew from members_.
void AddressSpacePageLogic::ShowMembers() {
  controls_.SetText(IDC_AS_TYPE, members_.address_type);
  controls_.SetChecked(IDC_AS_ORGANIZATION, members_.scope == 0);
  controls_.SetChecked(IDC_AS_ROUTINGGROUP, members_.scope == 1);
  Init();
}

// The list's items are the rows' address and cost, separated by a tab (the widget's two columns).
void AddressSpacePageLogic::ShowRows(int selection) {
  std::vector<std::string> items;
  for (const auto& [address, cost] : rows_) items.push_back(address + "\t" + cost);
  controls_.SetItems(IDC_AS_LIST, items, selection);
}

// The buttons and the list do not mark the page here: Add, Change and Remove do so themselves, and
// only once a row has really changed, so a cancelled dialog leaves the page unmarked.
void AddressSpacePageLogic::OnControlEvent(int id, ControlEvent event) {
  switch (id) {
    case IDC_AS_TYPE:
      if (event == ControlEvent::kTextChanged) MarkPageChanged();
      break;
    case IDC_AS_ORGANIZATION:
    case IDC_AS_ROUTINGGROUP:
      if (event == ControlEvent::kClicked) MarkPageChanged();
      break;
    case IDC_AS_ADD: Add(); break;
    case IDC_AS_REMOVE: Remove(); break;
    case IDC_AS_LIST:
      if (event == ControlEvent::kDoubleClicked) Change();
      break;
    default: break;
  }
}

// The directory keeps each routingList value once: a row that is another for the directory (address
// and cost, compared as it compares them) would fail the whole write, so it is refused with a word.
bool AddressSpacePageLogic::Refused(const Row& row, int except) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Add passes -1, which matches no index, so every row is compared. Change passes the edited
    // row's own index, or confirming a row without changing it would be refused.
    if (static_cast<int>(i) != except && SameRoutingRow(rows_[i], row)) {
      const std::string text = "The address " + row.first + " with cost " + row.second +
                               " is already in the address space.";
      QvnxMessageBox(kCaption, text.c_str(), MB_OK | MB_ICONEXCLAMATION);
      return true;
    }
  }
  return false;
}

void AddressSpacePageLogic::Add() {
  EditAddressingLogic dialog("", "");
  if (!dialogs_.Run(dialog)) return;
  // The cost is brought to its final form before the comparison, so a typed 0 is checked as the 1
  // it will be stored as.
  Row row{dialog.address(), std::to_string(ReadCost(dialog.cost()))};
  if (Refused(row, -1)) return;
  rows_.push_back(std::move(row));
  // The new row stands at the end, so the old selection index still means the same row.
  ShowRows(controls_.Get(IDC_AS_LIST).selection);
  MarkPageChanged();
}

// A double click with no row selected does nothing.
void AddressSpacePageLogic::Change() {
  int sel = controls_.Get(IDC_AS_LIST).selection;
  if (sel < 0 || sel >= static_cast<int>(rows_.size())) return;
  EditAddressingLogic dialog(rows_[sel].first, rows_[sel].second);
  if (!dialogs_.Run(dialog)) return;
  Row row{dialog.address(), std::to_string(ReadCost(dialog.cost()))};
  if (Refused(row, sel)) return;
  rows_[sel] = std::move(row);
  ShowRows(sel);
  MarkPageChanged();
}

void AddressSpacePageLogic::Remove() {
  int sel = controls_.Get(IDC_AS_LIST).selection;
  // The selection is -1 when no row is selected, and indexing rows_ with it would be out of
  // bounds.
  if (sel < 0 || sel >= static_cast<int>(rows_.size())) return;
  if (QvnxMessageBox(kCaption, "Are you sure you want to remove the selected addressing entry?",
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  rows_.erase(rows_.begin() + sel);
  // The selection is dropped because the old index would now mean the following row, and a second
  // click on Remove would offer to delete that one.
  ShowRows(-1);
  MarkPageChanged();
}

void AddressSpacePageLogic::Apply() {
  members_.address_type = FilterAddressType(controls_.Text(IDC_AS_TYPE));
  // Without this test, applying a sheet whose address page was never opened would replace the
  // stored addresses with an empty list.
  if (initialised_) {  // the rows are made when the page is first shown
    members_.addresses.clear();
    members_.costs.clear();
    for (const auto& [address, cost] : rows_) {
      // Both lists grow together, which keeps the pairing by index that BuildAddressSpace relies
      // on. If every row was removed, both end empty and the save clears routingList.
      members_.addresses.push_back(address);
      members_.costs.push_back(config::ReadConfigNumber(cost));
    }
  }
  // With neither button checked, as for a scope other than 0 or 1, the scope keeps its value.
  if (controls_.Checked(IDC_AS_ORGANIZATION)) members_.scope = 0;
  if (controls_.Checked(IDC_AS_ROUTINGGROUP)) members_.scope = 1;
}

}  // namespace qvnxadmin
