/*
 * Checks the text form of GUIDs and the block files made from provider, device and group lists.
 * Records get fixed GUIDs from G so that whole files can be compared with literal text. Group
 * members are added as GUID texts and must be resolved against the device list before the devices
 * file is formatted.
 */
#include <gtest/gtest.h>

#include "QVNXImpExp/client_data.h"

namespace {

using qvnx::com::GuidToString;

// The GUID whose 16 bytes in memory are first, first + 1, ...
GUID G(uint8_t first) {
  std::string bytes;
  for (int i = 0; i < 16; ++i) bytes += static_cast<char>(first + i);
  GUID g{};
  // A failed conversion is recorded with EXPECT because the ASSERT macros cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(qvnx::com::GuidFromBytes(bytes, g));
  return g;
}

TEST(ClientGuids, RegistryFormFromTheMemoryLayoutAndNewOnesAreVersion4) {
  // The first three groups are little-endian numbers, so their bytes appear reversed: 00 01 02 03
  // prints as 03020100. The last eight bytes print in memory order.
  EXPECT_EQ(GuidToString(G(0)), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
  const GUID g = qvnx::com::NewGuid();
  // 32 hexadecimal digits, four dashes and two braces.
  EXPECT_EQ(GuidToString(g).size(), 38u);
  // Index 15 is the first digit of the third group: a brace, eight digits, a dash, four digits and
  // another dash come before it.
  EXPECT_EQ(GuidToString(g)[15], '4');  // version 4
  EXPECT_NE(GuidToString(g), GuidToString(qvnx::com::NewGuid()));
}

// A hand-worked example: two providers, three devices of which two share a group.
TEST(ClientDataFiles, BlocksAsTheClientReadsThem) {
  CServiceProviderList providers;
  ServiceProviderRecord* acme = providers.NewRecord();
  acme->Id = G(0x10);
  acme->DisplayName = "Acme Paging";
  acme->Address = "TAP:5551212:1200::0:80";
  // The name lookup ignores case.
  EXPECT_EQ(providers.FindByName("ACME PAGING"), acme);
  EXPECT_EQ(FormatServiceProvidersDat(providers),
            "BEGINSERVICEPROVIDER\r\n"
            "   GUID={13121110-1514-1716-1819-1A1B1C1D1E1F}\r\n"
            "   DISPLAYNAME=Acme Paging\r\n"
            "   TYPE=PAGER_ALPHANUMERIC_1WAY\r\n"
            "   ADDRESS=TAP:5551212:1200::0:80\r\n"
            "   ENDSERVICEPROVIDER\r\n");

  CDeviceList devices;
  ClientDeviceRecord* one = devices.NewDevice();
  one->Id = G(0x20);
  one->DisplayName = "Pager One";
  one->ServiceProviderGuid = acme->Id;
  one->PinTap = one->PinSnpp = one->PinWctp = one->PinSmpp = one->PinSmtp = "1234";
  // A negative counter must come out with its sign. The second device leaves its counter unset and
  // shows the default, 1.
  one->Counter = -3;
  one->SendCounter = true;
  ClientDeviceRecord* two = devices.NewDevice();
  // No provider is set for this device, which must give an empty SERVICE_PROVIDER line rather than
  // a GUID of zeros.
  two->Id = G(0x30);
  two->TypeIndex = kPagerNumeric;
  two->SinglePin = false;
  ClientGroupRecord* group = devices.groups().NewGroup();
  group->Id = G(0x40);
  group->DisplayName = "On Call";
  // The second device is added first on purpose: the MEMBER-DEVICE lines below follow the order of
  // adding, not the order of the devices.
  group->AddMemberGuid(GuidToString(two->Id));
  group->AddMemberGuid(GuidToString(one->Id));
  group->AddMemberGuid(GuidToString(two->Id));  // once only
  group->AddMemberGuid("{00000000-0000-0000-0000-000000000000}");  // no such device
  EXPECT_EQ(devices.groups().FindByName("on call"), group);
  // Turns the member texts into links between devices and groups. Afterwards the text list is
  // empty and the device added twice has the group just once.
  devices.ResolveGroupMembers();
  EXPECT_TRUE(group->MemberGuids.empty());
  ASSERT_EQ(two->Groups.size(), 1u);

  // The devices come in the order of their creation, and the group block follows the last of them.
  EXPECT_EQ(FormatDevicesDat(devices),
            "BEGINDEVICE\r\n"
            "   GUID={23222120-2524-2726-2829-2A2B2C2D2E2F}\r\n"
            "   SERVICE_PROVIDER={13121110-1514-1716-1819-1A1B1C1D1E1F}\r\n"
            "   TYPE=PAGER_ALPHANUMERIC_1WAY\r\n"
            "   DISPLAYNAME=Pager One\r\n"
            "   ADDRESS=\r\n"
            "   DATA1=\r\n"
            "   DATA2=\r\n"
            "   DATA3=\r\n"
            "   SINGLEPIN=Yes\r\n"
            "   PIN-TAP=1234\r\n"
            "   PIN-SNPP=1234\r\n"
            "   PIN-WCTP=1234\r\n"
            "   PIN-SMPP=1234\r\n"
            "   PIN-SMTP=1234\r\n"
            "   CONTENT=PROMPT\r\n"
            "   CUSTOMMESSAGE=\r\n"
            "   SENDCOUNTER=Yes\r\n"
            "   COUNTER=-3\r\n"
            "   ENDDEVICE\r\n"
            "BEGINDEVICE\r\n"
            "   GUID={33323130-3534-3736-3839-3A3B3C3D3E3F}\r\n"
            "   SERVICE_PROVIDER=\r\n"
            "   TYPE=PAGER_NUMERIC\r\n"
            "   DISPLAYNAME=\r\n"
            "   ADDRESS=\r\n"
            "   DATA1=\r\n"
            "   DATA2=\r\n"
            "   DATA3=\r\n"
            "   SINGLEPIN=No\r\n"
            "   PIN-TAP=\r\n"
            "   PIN-SNPP=\r\n"
            "   PIN-WCTP=\r\n"
            "   PIN-SMPP=\r\n"
            "   PIN-SMTP=\r\n"
            "   CONTENT=PROMPT\r\n"
            "   CUSTOMMESSAGE=\r\n"
            "   SENDCOUNTER=No\r\n"
            "   COUNTER=1\r\n"
            "   ENDDEVICE\r\n"
            "BEGINGROUP\r\n"
            "   GUID={43424140-4544-4746-4849-4A4B4C4D4E4F}\r\n"
            "   DISPLAYNAME=On Call\r\n"
            "   MEMBER-DEVICE={33323130-3534-3736-3839-3A3B3C3D3E3F}\r\n"
            "   MEMBER-DEVICE={23222120-2524-2726-2829-2A2B2C2D2E2F}\r\n"
            "   ENDGROUP\r\n");
}

// The format has one value per line, so a raw line break would split a value and leave a stray
// line in its block. Each break character becomes one blank: "\r\n" gives two, and a final "\n"
// leaves one at the end of the line.
TEST(ClientDataFiles, ALineBreakInAValueKeepsItsBlockWhole) {
  CServiceProviderList providers;
  ServiceProviderRecord* p = providers.NewRecord();
  p->Id = G(0x10);
  p->DisplayName = "Two\r\nLines";
  p->Address = "TAP:1\n";
  EXPECT_EQ(FormatServiceProvidersDat(providers),
            "BEGINSERVICEPROVIDER\r\n"
            "   GUID={13121110-1514-1716-1819-1A1B1C1D1E1F}\r\n"
            "   DISPLAYNAME=Two  Lines\r\n"
            "   TYPE=PAGER_ALPHANUMERIC_1WAY\r\n"
            "   ADDRESS=TAP:1 \r\n"
            "   ENDSERVICEPROVIDER\r\n");
}

}  // namespace
