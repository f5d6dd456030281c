// The new-device dialog's logic without widgets, and the values a new device contact gets.

#include "QVNXRecipMgmt/new_pager_dialog.h"

#include <gtest/gtest.h>

#include "QVNXRecipMgmt/device_contact.h"
#include "platform/console/mmc.h"

namespace {

using namespace qvnxrecipmgmt;

// Stands in for the directory lookups with fixed lists. The lambdas hold their own copies, so they
// stay usable after the arguments are gone, and they return the entries in the order given, which
// leaves the sorting to the dialog.
NewPagerLookups Lookups(std::vector<AdminGroupEntry> groups, std::vector<std::string> types) {
  NewPagerLookups l;
  l.admin_groups = [groups] { return groups; };
  l.address_types = [types] { return types; };
  return l;
}

// Zeta is handed in before Alpha, so both the item list and the selected text show that sorting
// comes before the first entry is selected.
TEST(NewPagerDialog, ListsAreSortedFirstEntriesSelectedAndPageStandsInForNoType) {
  CDlgNewPager dialog("quorvane.test/Pagers",
                      Lookups({{"Org/Zeta", "/o=Org/ou=Zeta"}, {"Org/Alpha", ""}}, {}));
  ASSERT_TRUE(dialog.OnInitDialog());
  const auto& c = dialog.controls();
  EXPECT_EQ(c.Text(IDC_CREATE_IN), "quorvane.test/Pagers");
  EXPECT_EQ(c.Get(IDC_ADMIN_GROUP).items, (std::vector<std::string>{"Org/Alpha", "Org/Zeta"}));
  EXPECT_EQ(c.Text(IDC_ADMIN_GROUP), "Org/Alpha");
  EXPECT_EQ(c.Get(IDC_ADDRESS_TYPE).items, (std::vector<std::string>{"PAGE"}));
  EXPECT_EQ(c.Text(IDC_ADDRESS_TYPE), "PAGE");
  EXPECT_FALSE(c.Enabled(IDOK)) << "no display name and no alias yet";

  CDlgNewPager typed("", Lookups({}, {"SMS", "PAGE", "SMS"}));
  typed.OnInitDialog();
  EXPECT_EQ(typed.controls().Get(IDC_ADDRESS_TYPE).items, (std::vector<std::string>{"PAGE", "SMS", "SMS"}))
      << "a type found twice is offered twice";
  // Unlike the address types, an empty list of groups gets no entry to stand in.
  EXPECT_TRUE(typed.controls().Get(IDC_ADMIN_GROUP).items.empty());
}

// OK needs a display name, an alias and an address type. The administrative group is not among
// them: the list of groups is empty here and OK is still enabled.
TEST(NewPagerDialog, OkFollowsTheThreeEntries) {
  CDlgNewPager dialog("", Lookups({}, {"PAGE"}));
  dialog.OnInitDialog();
  auto& c = dialog.controls();
  // Setting the text does not by itself bring the OK button up to date; OnControlChanged does, so
  // each step sends both and returns the button's new state.
  auto type = [&](int id, const std::string& text) {
    c.SetText(id, text);
    dialog.OnControlChanged(id);
    return c.Enabled(IDOK);
  };
  EXPECT_FALSE(type(IDC_DISPLAY_NAME, "Night Desk"));
  EXPECT_TRUE(type(IDC_ALIAS, "night"));
  EXPECT_FALSE(type(IDC_DISPLAY_NAME, "")) << "clearing the display name disables OK";
  EXPECT_TRUE(type(IDC_DISPLAY_NAME, "Night Desk"));
  EXPECT_TRUE(type(IDC_ADDRESS_TYPE, "BEEP")) << "a typed type that is not listed is accepted";
  // BEEP matches no list item, so the selection is -1 and the type exists only as the control's
  // text.
  EXPECT_EQ(c.Get(IDC_ADDRESS_TYPE).selection, -1);
  EXPECT_FALSE(type(IDC_ADDRESS_TYPE, ""));
}

// The groups arrive as B, A and are listed as A, B. Index 1 is therefore Org/B, while index 1 of
// the found order would give the DN of A.
TEST(NewPagerDialog, OkTakesTheTextsAndTheChosenGroupsDn) {
  CDlgNewPager dialog("", Lookups({{"Org/B", "/o=Org/ou=B"}, {"Org/A", "/o=Org/ou=A"}}, {"PAGE"}));
  dialog.OnInitDialog();
  auto& c = dialog.controls();
  // No change notifications are sent here: OnOK is called directly and reads the texts from the
  // controls itself.
  c.SetText(IDC_DISPLAY_NAME, "Night Desk");
  c.SetText(IDC_ALIAS, "night");
  c.Select(IDC_ADMIN_GROUP, 1);
  dialog.OnOK();
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(dialog.m_displayName, "Night Desk");
  EXPECT_EQ(dialog.m_alias, "night");
  EXPECT_EQ(dialog.m_addressType, "PAGE");
  EXPECT_EQ(dialog.m_adminGroup, "Org/B");
  EXPECT_EQ(dialog.m_groupDn, "/o=Org/ou=B") << "the data of the sorted entry, not of the found order";
}

// A group DN is used as it is, whatever the group text says. Without one, the text is split at its
// first slash: "Org/Sub/Group1" gives o=Org and ou=Sub/Group1. A text with no slash, or with
// nothing before it, gives an empty result.
TEST(DeviceContact, LegacyExchangeDn) {
  struct Row {
    const char* group_dn;
    const char* group_text;
    const char* want;
  } rows[] = {
      {"/o=Org/ou=Group1", "Org/Group1", "/o=Org/ou=Group1/cn=Recipients/cn=jsmith"},
      {"", "Org/Group1", "/o=Org/ou=Group1/cn=Recipients/cn=jsmith"},
      {"", "Org/Sub/Group1", "/o=Org/ou=Sub/Group1/cn=Recipients/cn=jsmith"},
      {"", "/Group1", ""},
      {"", "Org", ""},
      {"", "", ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(BuildLegacyExchangeDn(r.group_dn, r.group_text, "jsmith"), r.want) << r.group_dn << "|" << r.group_text;
  }
}

TEST(DeviceContact, AttributesOfANewContact) {
  // Joins the attributes in their order, so the comparison also fixes that order. Only the first
  // value of each attribute is compared.
  auto names = [](const std::vector<qvnx::directory::Attribute>& a) {
    std::string out;
    for (const auto& x : a) out += x.name + "=" + x.values.at(0).text + ";";
    return out;
  };
  EXPECT_EQ(names(DeviceContactAttributes("A, #1", "a1", "PAGE", "/o=O/ou=G/cn=Recipients/cn=a1")),
            "objectClass=contact;displayName=A, #1;mailNickname=a1;targetAddress=PAGE:new;proxyAddresses=PAGE:new;"
            "extensionName=QVNX;legacyExchangeDN=/o=O/ou=G/cn=Recipients/cn=a1;");
  EXPECT_EQ(DeviceContactAttributes("A", "a", "PAGE", "").size(), 6u) << "no legacyExchangeDN when none was built";
}

// The facility is in the bits above the low 16: 0x80005000 has facility 0, while 0x80071392 has 7,
// the Win32 one, with code 0x1392. The wording of the system's text is left open; the test asks
// only that there is some and that it holds no "0x".
TEST(DeviceContact, CreationErrorText) {
  // Another facility: the code alone, in lower-case hexadecimal.
  EXPECT_EQ(CreationErrorText(0x80005000u), "Error Code 80005000 was returned.");
  // The Win32 facility: the system's text without the code.
  const std::string exists = CreationErrorText(0x80071392u);
  EXPECT_EQ(exists.find("0x"), std::string::npos) << exists;
  EXPECT_FALSE(exists.empty());
}

}  // namespace
