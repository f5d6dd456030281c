/*
 * Runs the new-device dialog from its controls: the constructor creates them, OnInitDialog loads
 * the two lists, edits switch OK on or off, and OnOK copies the controls into the public members
 * for the caller. group_dns_ runs parallel to the items of the administrative group list, which is
 * how OnOK turns the selected index into a legacyExchangeDN.
 */
#include "QVNXRecipMgmt/new_pager_dialog.h"

#include <algorithm>

#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnxrecipmgmt {

using qvnx::console::ControlKind;

CDlgNewPager::CDlgNewPager(const std::string& create_in, NewPagerLookups lookups)
    : m_createIn(create_in), lookups_(std::move(lookups)) {
  auto& c = controls();
  c.Add(IDC_CREATE_IN, ControlKind::kLabel, "Create in:");
  c.Add(IDC_DISPLAY_NAME, ControlKind::kEdit, "&Display name:");
  c.Add(IDC_ALIAS, ControlKind::kEdit, "A&lias:");
  c.Add(IDC_ADDRESS_TYPE, ControlKind::kComboBox, "&Address type:").editable = true;
  c.Add(IDC_ADMIN_GROUP, ControlKind::kComboBox, "Associated Administrative &Group");
  c.Add(IDOK, ControlKind::kButton, "OK");
  c.Add(IDCANCEL, ControlKind::kButton, "Cancel");
  c.Add(IDC_HELP, ControlKind::kButton, "Help");
  c.SetText(IDC_CREATE_IN, m_createIn);
}

bool CDlgNewPager::OnInitDialog() {
  FillAdminGroups();
  FillAddressTypes();
  // Comes after FillAddressTypes because the address type's text counts towards enabling OK.
  UpdateOkButton();
  return true;
}

void CDlgNewPager::FillAdminGroups() {
  std::vector<AdminGroupEntry> groups = lookups_.admin_groups();
  // Sorted before the split below, so that index i means the same group in the control and in
  // group_dns_. Sorting the texts alone would pair groups with the wrong legacyExchangeDN.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const AdminGroupEntry& a, const AdminGroupEntry& b) { return a.text < b.text; });
  std::vector<std::string> texts;
  group_dns_.clear();
  for (const AdminGroupEntry& g : groups) {
    texts.push_back(g.text);
    group_dns_.push_back(g.legacy_dn);
  }
  // With no groups the selection is -1, which OnOK recognises as no choice.
  controls().SetItems(IDC_ADMIN_GROUP, texts, texts.empty() ? -1 : 0);
}

void CDlgNewPager::FillAddressTypes() {
  std::vector<std::string> types = lookups_.address_types();
  // Also ensures the list has at least one item, so selecting index 0 below is valid.
  if (types.empty()) types.push_back("PAGE");
  std::stable_sort(types.begin(), types.end());
  controls().SetItems(IDC_ADDRESS_TYPE, types, 0);
}

void CDlgNewPager::UpdateOkButton() {
  m_displayName = controls().Text(IDC_DISPLAY_NAME);
  m_alias = controls().Text(IDC_ALIAS);
  m_addressType = controls().Text(IDC_ADDRESS_TYPE);
  controls().Enable(IDOK, !m_displayName.empty() && !m_alias.empty() && !m_addressType.empty());
}

void CDlgNewPager::OnControlChanged(int id) {
  // The administrative group is not tested, since OK does not depend on it.
  if (id == IDC_DISPLAY_NAME || id == IDC_ALIAS || id == IDC_ADDRESS_TYPE) UpdateOkButton();
}

void CDlgNewPager::OnCommand(int id) {
  if (id != IDC_HELP) return;
  // Help that cannot open leaves the page as it was.
  (void)MMCPropertyHelp(qvnx::console::AnsiToWide(kNewPagerHelpTopic).c_str());
}

void CDlgNewPager::OnOK() {
  const int selected = controls().Get(IDC_ADMIN_GROUP).selection;
  // The range check covers a selection of -1: m_groupDn then stays "".
  if (selected >= 0 && selected < static_cast<int>(group_dns_.size())) m_groupDn = group_dns_[selected];
  m_displayName = controls().Text(IDC_DISPLAY_NAME);
  m_alias = controls().Text(IDC_ALIAS);
  m_addressType = controls().Text(IDC_ADDRESS_TYPE);
  m_createIn = controls().Text(IDC_CREATE_IN);
  m_adminGroup = controls().Text(IDC_ADMIN_GROUP);
  // Closes the dialog last, once the members hold the final control texts.
  EndDialog(IDOK);
}

}  // namespace qvnxrecipmgmt
