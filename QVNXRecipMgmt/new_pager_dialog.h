#pragma once
// CDlgNewPager, "New Object - Text Messaging Device": asks for the new device's display name, alias,
// address type and administrative group. Qt-free: the controls live in the dialog's control set.
//
// Controls: 1003 "Create in:" (the container's canonical name), 1000 display name, 1001 alias, 1002
// address type (a sorted combo box that also takes a typed text), 1004 administrative group (sorted
// drop-down list "organisation/group", each entry carrying the group's legacyExchangeDN), 1 OK
// (enabled only while display name, alias and address type are all non-empty), 2 Cancel, 9 Help.
//
// OnInitDialog fills 1004 and 1002 from the directory (exchange_lookups.h); "PAGE" stands in 1002 when
// no address type was found. The lookups can be replaced for tests.

#include <functional>
#include <string>
#include <vector>

#include "QVNXRecipMgmt/exchange_lookups.h"
#include "platform/console/dialog.h"

namespace qvnxrecipmgmt {

enum NewPagerControl { IDC_DISPLAY_NAME = 1000, IDC_ALIAS = 1001, IDC_ADDRESS_TYPE = 1002, IDC_CREATE_IN = 1003,
                       IDC_ADMIN_GROUP = 1004, IDC_HELP = 9 };

inline constexpr const char* kNewPagerHelpTopic = "QuorvaneEX.chm::Configuring Pager Recipients.htm";

struct NewPagerLookups {
  std::function<std::vector<AdminGroupEntry>()> admin_groups = FindAdminGroups;
  std::function<std::vector<std::string>()> address_types = FindDeviceAddressTypes;
};

class CDlgNewPager : public qvnx::console::DialogBase {
 public:
  explicit CDlgNewPager(const std::string& create_in, NewPagerLookups lookups = {});

  std::string Title() const override { return "New Object - Text Messaging Device"; }
  bool OnInitDialog() override;
  void OnControlChanged(int id) override;
  void OnCommand(int id) override;
  void OnOK() override;

  // The members, taken from the controls on OK.
  std::string m_displayName;
  std::string m_alias;
  std::string m_addressType;
  std::string m_createIn;
  std::string m_adminGroup;  // organisation "/" group
  std::string m_groupDn;     // legacyExchangeDN of the chosen group ("" when none)

 private:
  void FillAdminGroups();
  void FillAddressTypes();
  void UpdateOkButton();

  NewPagerLookups lookups_;
  std::vector<std::string> group_dns_;  // the item data of 1004's entries, in their order
};

}  // namespace qvnxrecipmgmt
