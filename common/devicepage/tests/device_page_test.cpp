// The device page over an in-memory directory: what a contact opens as, what the controls do, and what
// an apply writes.

#include "common/devicepage/device_page.h"

#include <gtest/gtest.h>

#include "common/device/pin_list.h"
#include "common/devicepage/hour_grid.h"
#include "common/devicepage/page_ids.h"
#include "common/devicepage/tests/page_fixture.h"

namespace devicepage_test {
namespace {

namespace ids = devicepage::ids;
using devicepage::HourCellId;
using devicepage::HourRow;
using qvnx::directory::Value;

// Short makers for directory values: the tests store extensionData as octets and the other
// attributes as strings.
Value S(const std::string& s) { return Value::String(s); }
Value O(const std::string& s) { return Value::Octets(s); }

// Name, access list and maximum page length. "Acme" is also the beginning of "Acme Paging", so a
// match on part of a name would pick the wrong one. "Beep Co" has a bare number, which becomes a
// TAP or a DTMF entry depending on the page's type.
const std::vector<Provider> kProviders = {
    {"Acme Paging", "TAP:5551212:1200::0:80;SNPP:snpp.example:444:0:0:::160", 160},
    {"Acme", "SNPP:127.0.0.1:4444:0:0:::230", 230},
    {"Beep Co", "5550000", 80},
    {"Text Co", "SMTP:%p@sms.example:160", 160},
    {"Two Way Co", "SNPP:snpp.example:444:0:0:::160", 160},
};

TEST_F(PageTest, ANewContactOpensAtTheDefaultsAndSavesTheNewDeviceTexts) {
  // There is no extensionData, so the page has no record to read and must show its defaults. The
  // smtp value belongs to another address type and has to survive the save.
  Contact({{"targetAddress", {S("PAGE:new")}}, {"proxyAddresses", {S("smtp:pager@quorvane.test"), S("PAGE:new")}}});
  auto& page = Open();
  const auto& c = page.controls();
  // The streamed text is evaluated only when the check fails, so an empty box list is never
  // indexed.
  EXPECT_TRUE(prompter_.boxes.empty()) << prompter_.boxes[0].text;
  EXPECT_TRUE(c.Checked(ids::kAlphanumeric));
  EXPECT_EQ(c.Get(ids::kService).items, std::vector<std::string>{"<None>"});
  EXPECT_EQ(c.Get(ids::kService).selection, 0);
  EXPECT_TRUE(c.Get(ids::kAccessList).items.empty());
  EXPECT_EQ(c.Text(ids::kCounter), "1");
  for (int h = 0; h < 24; ++h) EXPECT_TRUE(c.Checked(HourCellId(HourRow::kWeekends, h)));
  for (int id : {ids::kTwoWay, ids::kDifferentPins, ids::kEncryptPins, ids::kRedirect, ids::kOverrideFormat,
                 ids::kSendCounter, ids::kOutOfOffice}) {
    EXPECT_FALSE(c.Checked(id)) << id;
  }
  EXPECT_FALSE(c.Enabled(ids::kDelete));
  EXPECT_EQ(c.Text(ids::kRowLabels[0]), "Device ID");
  EXPECT_TRUE(page.IsModified()) << "Apply is enabled from the start";

  page.controls().SetText(ids::kPins[0], "5551234");
  EXPECT_TRUE(page.OnApply());
  EXPECT_TRUE(prompter_.boxes.empty());
  // The PIN is field 1 and the empty access list field 2. The two ffffff fields are the weekday
  // and weekend hours, one bit for each of the 24 hours.
  EXPECT_EQ(Values("extensionData"),
            std::vector<std::string>{"QVNXRD:5551234//1/300//0/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/"});
  // The slashes hold the places of empty parts: here the access list before the PIN and two parts
  // after it are empty.
  const std::string address = "PAGE:A//5551234///0/0/0/ffffff/ffffff";
  EXPECT_EQ(Values("targetAddress"), std::vector<std::string>{address});
  // The page's own value is replaced in its place, after the smtp value.
  EXPECT_EQ(Values("proxyAddresses"), (std::vector<std::string>{"smtp:pager@quorvane.test", address}));
  // The reminder sender's DN follows the comma; none was chosen, so the text ends there.
  EXPECT_EQ(Values("extensionAttribute1"), std::vector<std::string>{"0,"});
}

// Records of the service's tests that a load and a save without edits write back byte for byte,
// together with another program's value that stays after the record.
TEST_F(PageTest, UneditedRecordsAreWrittenBackByteForByte) {
  Providers(kProviders);
  // The records differ in what a rewrite could lose: empty fields that must not turn into
  // defaults, hours of ff00 and 0, five PINs in one field, and redirect PINs that are stored
  // although the redirect flag before them is 0.
  const std::string records[] = {
      "QVNXRD:5551234//1/300//0/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/",
      "QVNXRD:1/TAP:5551212:1200::0:80/0///80////Alphanumeric/Acme Paging/1/5/ffffff/ffffff/0/0/",
      "QVNXRD:5551234/SNPP:127.0.0.1:4444:0:0:::230/1/300//230/8/2/*/Alphanumeric/Acme/0/0/ffffff/ffffff/0/0/",
      "QVNXRD:5550000/SMTP:%p@sms.example:160/0///160////Alphanumeric/Text Co/8/0/ff00/0/1/0/",
      "QVNXRD:1~2~3~4~5/SNPP:snpp.example:444:0:0:::160/12///////Numeric/Two Way Co/15/0/fff/0/0/0/9~8~7~6~5",
  };
  for (const std::string& record : records) {
    // Seven is the length of "QVNXRD:", so this takes field 1, the PINs, up to the first slash.
    // ScramblePins then changes the copy in place.
    std::string scrambled_pins = record.substr(7, record.find('/') - 7);
    device::ScramblePins(scrambled_pins);
    // Only field 1 differs from the plain record. No other field says that the PINs are scrambled,
    // so the page has to tell it from the PIN text itself and write it back in the same form.
    const std::string variant = "QVNXRD:" + scrambled_pins + record.substr(record.find('/'));
    for (const std::string& text : {record, variant}) {
      // Each text needs a contact of its own, so the fixture is set up and torn down by hand
      // within the loop.
      SetUp();
      Providers(kProviders);
      Contact({{"targetAddress", {S("PAGE:new")}}, {"extensionData", {O("other program"), O(text)}},
               {"extensionAttribute1", {S("1,CN=User (One),CN=Users,DC=quorvane,DC=test")}}});
      auto& page = Open();
      // The expected PIN is taken from the plain record for both forms, so scrambled PINs must be
      // shown readable.
      EXPECT_EQ(page.controls().Text(ids::kPins[0]), device::SplitPinEdits(record.substr(7, record.find('/') - 7))[0]);
      // The page shows the display name for the stored DN. Both hold parentheses, which have a
      // meaning of their own in LDAP search filters.
      EXPECT_EQ(page.controls().Text(ids::kReminderSender), "Alice (Ops)");
      page.OnApply();
      // The record was loaded as the second value and is written as the first; the other program's
      // value follows it unchanged.
      EXPECT_EQ(Values("extensionData"), (std::vector<std::string>{text, "other program"})) << text;
      EXPECT_EQ(Values("extensionAttribute1"),
                std::vector<std::string>{"1,CN=User (One),CN=Users,DC=quorvane,DC=test"});
      EXPECT_TRUE(prompter_.boxes.empty()) << text;
      TearDown();
    }
  }
}

TEST_F(PageTest, StoredPinsFillTheColumnsAndDecideDifferentPins) {
  // The flag and the alternate PINs go into fields 17 and 18. A single redirect PIN belongs to the
  // first row, so the WCTP row stays empty for "9", while "6~7~8~9~0" puts its third PIN, 8,
  // there. More than one PIN in either column is enough to check the different-PINs box.
  struct Row {
    const char* label;
    std::string pins, redirect_flag, alternate;
    bool different, encrypted;
    std::array<std::string, 5> shown;
    std::string wctp_redirect;
  } rows[] = {
      {"five PINs", "1~2~3~4~5", "0", "", true, false, {"1", "2", "3", "4", "5"}, ""},
      {"redirect on keeps the five primary PINs", "1~2~3~4~5", "1", "9", true, false, {"1", "2", "3", "4", "5"}, ""},
      {"five redirect PINs", "1", "1", "6~7~8~9~0", true, false, {"1", "", "", "", ""}, "8"},
      {"scrambled", "P", "0", "", false, true, {"", "", "", "", ""}, ""},
  };
  for (const Row& r : rows) {
    SetUp();
    std::string pins = r.pins;
    // The "P" of the table is only a placeholder: pins is first set to 4242 and then scrambled in
    // place, and the page must show 4242 again.
    if (r.encrypted) device::ScramblePins(pins = "4242");
    Contact({{"targetAddress", {S("PAGE:x")}},
             {"extensionData", {O("QVNXRD:" + pins + "//1/300//0/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/" +
                                  r.redirect_flag + "/" + r.alternate)}}});
    auto& page = Open();
    const auto& c = page.controls();
    EXPECT_EQ(c.Checked(ids::kDifferentPins), r.different) << r.label;
    EXPECT_EQ(c.Checked(ids::kEncryptPins), r.encrypted) << r.label;
    if (r.encrypted) {
      EXPECT_EQ(c.Text(ids::kPins[0]), "4242");
    } else {
      for (size_t i = 0; i < 5; ++i) EXPECT_EQ(c.Text(ids::kPins[i]), r.shown[i]) << r.label << " " << i;
    }
    // The rows after the first can be edited only with different PINs checked; the WCTP row, index
    // 2, stands for them here.
    EXPECT_EQ(c.Enabled(ids::kPins[2]), r.different) << r.label;
    EXPECT_EQ(c.Text(ids::kRedirectPins[2]), r.wctp_redirect) << r.label;
    TearDown();
  }
}

TEST_F(PageTest, ServiceSelectionOlderNumbersAndOlderAddresses) {
  Providers(kProviders);
  // In type_checked, "A" expects an alphanumeric page and "N" a numeric one. An empty selected
  // means that the box has no selection at all, which differs from "<None>" being selected. In the
  // older alphanumeric address the TAP entry takes the number, 1200, pw and 2, and leaves out 777,
  // 80 and 9.
  struct Row {
    const char* label;
    std::vector<qvnx::directory::Attribute> attributes;
    std::string selected;
    std::vector<std::string> entries;
    std::string type_checked;
  } rows[] = {
      {"the provider's name in another case",
       {{"targetAddress", {S("PAGE:x")}},
        {"extensionData", {O("QVNXRD:1/TAP:1:2::0:80/1///////Alphanumeric/acme/0/0/ffffff/ffffff/0/0/")}}},
       "Acme", {"TAP:1:2::0:80"}, "A"},
      {"a name that only begins a provider's selects nothing",
       {{"targetAddress", {S("PAGE:x")}},
        {"extensionData", {O("QVNXRD:1//1///////Alphanumeric/Acme Pag/0/0/ffffff/ffffff/0/0/")}}},
       "", {}, "A"},
      {"no provider of that name selects nothing",
       {{"targetAddress", {S("PAGE:x")}},
        {"extensionData", {O("QVNXRD:1//1///////Alphanumeric/Gone Co/0/0/ffffff/ffffff/0/0/")}}},
       "", {}, "A"},
      {"a bare number on a numeric device",
       {{"targetAddress", {S("PAGE:x")}},
        {"extensionData", {O("QVNXRD:1/5550000/1/300//0/7/3/#/Numeric/<None>/0/0/ffffff/ffffff/0/0/")}}},
       "<None>", {"DTMF:5550000:7:3:#"}, "N"},
      {"an older alphanumeric address without a record",
       {{"targetAddress", {S("PAGE:A/5551212/777/1200/pw/80/9/2/ff/f")}}}, "<None>", {"TAP:5551212:1200:pw:2"}, "A"},
      {"an older numeric address without a record",
       {{"targetAddress", {S("PAGE:N/5550000/777/8/2/*/1/ff/f")}}}, "<None>", {"DTMF:5550000:8:2:*"}, "N"},
  };
  for (const Row& r : rows) {
    SetUp();
    Providers(kProviders);
    Contact(r.attributes);
    auto& page = Open();
    const auto& box = page.controls().Get(ids::kService);
    // A negative selection must not be used as an index, so it is turned into "" first.
    EXPECT_EQ(box.selection >= 0 ? box.items[box.selection] : "", r.selected) << r.label;
    EXPECT_EQ(page.access_entries(), r.entries) << r.label;
    EXPECT_EQ(page.controls().Checked(ids::kNumeric), r.type_checked == "N") << r.label;
    // This holds for the numeric rows too: opening the page leaves two-way enabled, while a change
    // of type to numeric disables it, as the next test shows.
    EXPECT_TRUE(page.controls().Enabled(ids::kTwoWay)) << r.label;
    EXPECT_TRUE(prompter_.boxes.empty()) << r.label;
    TearDown();
  }
}

TEST_F(PageTest, ProviderChoiceAndTypeChangeEditTheAccessList) {
  Providers(kProviders);
  Contact({{"targetAddress", {S("PAGE:x")}},
           {"extensionData",
            {O("QVNXRD:1/DTMF:1:8:2:*;TAP:2:300::0:80;DTMF:3:8:2:*/1/300//0/8/2/*/Numeric/<None>/0/0/ffffff/ffffff/0/0/")}}});
  auto& page = Open();
  auto& c = page.controls();
  // Both buttons are set by hand before the handler runs, since OnTypeChange works from the state
  // of the controls.
  c.SetChecked(ids::kNumeric, false);
  c.SetChecked(ids::kAlphanumeric, true);
  page.OnTypeChange();
  // Changing to alphanumeric drops both DTMF entries, the one before and the one after the TAP
  // entry.
  EXPECT_EQ(page.access_entries(), std::vector<std::string>{"TAP:2:300::0:80"});

  // Selecting in the control is followed by the handler call that a user's choice would cause. The
  // position is looked up by name, so the tests do not depend on the order in which the providers
  // are listed.
  auto choose = [&](const std::string& name) {
    const auto& items = c.Get(ids::kService).items;
    c.Select(ids::kService, static_cast<int>(std::find(items.begin(), items.end(), name) - items.begin()));
    page.OnSelchangeService();
  };
  choose("Acme Paging");
  // The provider's entries replace the page's list rather than being added to it.
  EXPECT_EQ(page.access_entries(), (std::vector<std::string>{"TAP:5551212:1200::0:80", "SNPP:snpp.example:444:0:0:::160"}));
  EXPECT_EQ(page.max_page_length(), "160");
  choose("<None>");
  EXPECT_EQ(page.access_entries().size(), 2u) << "<None> keeps the list";
  choose("Beep Co");
  // The 300, the empty password and the 0 maximum pages are the provider's own fields, put behind
  // its number by ServiceAccessList.
  EXPECT_EQ(page.access_entries(), std::vector<std::string>{"TAP:5550000:300::0"}) << "a bare number on an alphanumeric page";

  c.SetChecked(ids::kAlphanumeric, false);
  c.SetChecked(ids::kNumeric, true);
  page.OnTypeChange();
  EXPECT_FALSE(c.Enabled(ids::kTwoWay));
  // Choosing the same provider again builds its entry anew, this time for the numeric page.
  choose("Beep Co");
  EXPECT_EQ(page.access_entries(), std::vector<std::string>{"DTMF:5550000:8:2:*"});
}

TEST_F(PageTest, AccessListButtons) {
  Contact({{"targetAddress", {S("PAGE:x")}},
           {"extensionData", {O("QVNXRD:1/TAP:1:300::0:80;SNPP:h:444:0:0:u:secret:/1/300//120/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/")}}});
  auto& page = Open();
  auto& c = page.controls();
  // The list box shows a shortened text, so it cannot serve as the source of an entry; the full
  // one stays in access_entries.
  EXPECT_EQ(c.Get(ids::kAccessList).items[1], "SNPP:h:444:0:0:u::") << "secrets are not shown";

  // The rows build on each other. The first two push against the ends of the list and change
  // nothing, the third brings the SNPP entry to the top and the fourth moves it down again, so the
  // steps below find the original order.
  struct Move {
    int select;
    void (devicepage::CProp::*handler)();
    std::string first;
  } moves[] = {{0, &devicepage::CProp::OnMoveUp, "TAP:1:300::0:80"},
               {1, &devicepage::CProp::OnMoveDown, "TAP:1:300::0:80"},
               {1, &devicepage::CProp::OnMoveUp, "SNPP:h:444:0:0:u:secret:"},
               {0, &devicepage::CProp::OnMoveDown, "TAP:1:300::0:80"}};
  for (const Move& m : moves) {
    c.Select(ids::kAccessList, m.select);
    page.OnSelchangeAddress();
    // The flag is cleared before each move so that the check after it sees this move alone. Even a
    // move that cannot go further marks the page as modified.
    page.SetModified(false);
    (page.*m.handler)();
    EXPECT_EQ(page.access_entries()[0], m.first);
    EXPECT_TRUE(page.IsModified());
  }

  // Editing an SNPP entry without its own length shows the page's maximum page length.
  c.Select(ids::kAccessList, 1);
  // The test's host stands in for the entry dialog: entry is what the dialog gives back, and seen
  // holds what the page handed to it.
  host_->entry = "SNPP:h2:445:1:3:u:p:140";
  page.OnEditAddress();
  ASSERT_EQ(host_->seen.size(), 1u);
  // The dialog receives the stored password, not the shortened list text, and the empty last part
  // is filled with 120 from field 6 of the record.
  EXPECT_EQ(access_ui::BuildAccessEntry(host_->seen[0]), "SNPP:h:444:0:0:u:secret:120");
  EXPECT_EQ(page.access_entries()[1], "SNPP:h2:445:1:3:u:p:140");

  // The host answers the protocol choice with SMTP, although the page proposed TAP, and the new
  // entry goes to the end of the list.
  host_->protocol = access_ui::Protocol::kSmtp;
  host_->entry = "SMTP:%p@x.example:160";
  page.OnAddAddress();
  EXPECT_EQ(host_->kinds, std::vector<int>{1}) << "an alphanumeric page starts the selection on TAP";
  EXPECT_EQ(page.access_entries().back(), "SMTP:%p@x.example:160");
  // An entry without a value is the host's way of cancelling.
  host_->entry.reset();
  page.OnAddAddress();
  EXPECT_EQ(page.access_entries().size(), 3u) << "a cancelled dialog adds nothing";

  c.Select(ids::kAccessList, 0);
  prompter_.answer = 7;  // IDNO
  page.OnDeleteAddress();
  // Answering no leaves the three entries alone; only the second call, answered yes, removes one.
  EXPECT_EQ(page.access_entries().size(), 3u);
  prompter_.answer = 6;  // IDYES
  page.OnDeleteAddress();
  EXPECT_EQ(page.access_entries().size(), 2u);
  // Both boxes come from the two delete calls, so moving, editing and adding asked nothing.
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Delete Address");
  EXPECT_EQ(prompter_.boxes[0].text, "Are you sure you want to delete the selected address?");
}

TEST_F(PageTest, HourGridRowsAndDragging) {
  // Without a record the hours open fully on, which is the state that the first press on the row
  // button starts from.
  Contact({{"targetAddress", {S("PAGE:x")}}});
  auto& page = Open();
  auto& c = page.controls();
  page.OnWeekdays();
  EXPECT_EQ(devicepage::RowMask(c, HourRow::kWeekdays), 0u) << "all on turns all off";
  // One cell on in an empty row is still a mixed row, and a mixed row is filled, not cleared.
  c.SetChecked(HourCellId(HourRow::kWeekdays, 5), true);
  page.OnWeekdays();
  EXPECT_EQ(devicepage::RowMask(c, HourRow::kWeekdays), 0xffffffu) << "one off turns all on";

  // Clears the row again, so that the drag starts on an empty one.
  page.OnWeekdays();
  // The pressed cell changes from off to on, and the drag gives the cells it passes the same
  // state.
  ASSERT_TRUE(devicepage::PressHourCell(c, HourCellId(HourRow::kWeekdays, 8)));
  for (int h = 9; h < 18; ++h) devicepage::DragOverHourCell(c, HourCellId(HourRow::kWeekdays, h), true);
  // The last argument says that the button is no longer held, so hour 20 stays off. The ten hours
  // 8 to 17 are ten set bits, 0x3ff, shifted up by 8, which gives 0x3ff00.
  devicepage::DragOverHourCell(c, HourCellId(HourRow::kWeekdays, 20), false);
  EXPECT_EQ(devicepage::RowMask(c, HourRow::kWeekdays), 0x3ff00u) << "hours 8 to 17";
  ASSERT_TRUE(devicepage::PressHourCell(c, HourCellId(HourRow::kWeekends, 0)));
  for (int h = 1; h < 24; ++h) devicepage::DragOverHourCell(c, HourCellId(HourRow::kWeekends, h), true);
  EXPECT_EQ(devicepage::RowMask(c, HourRow::kWeekends), 0u) << "a press on an on cell paints off";

  page.OnApply();
  const std::string record = Values("extensionData").at(0);
  // The masks are stored in hexadecimal, weekdays before weekends; the address ends with the same
  // pair.
  EXPECT_NE(record.find("/3ff00/0/"), std::string::npos) << record;
  EXPECT_TRUE(Values("targetAddress").at(0).ends_with("/3ff00/0")) << Values("targetAddress").at(0);
}

TEST_F(PageTest, SavedAddressFormsAndPins) {
  // Each row starts from a new contact with PIN 1 and makes one kind of edit. The record head is
  // given up to its slash, so "QVNXRD:1/" also proves that no further PINs were saved.
  struct Row {
    const char* label;
    std::function<void(qvnx::console::ControlSet&)> edit;
    std::string address;
    std::string record_head;
  } rows[] = {
      {"two-way", [](auto& c) { c.SetChecked(ids::kTwoWay, true); }, "PAGE:T//1///0/0/0/ffffff/ffffff", "QVNXRD:1/"},
      {"numeric keeps the disabled two-way in the record",
       [](auto& c) {
         // Two-way is set before the type changes to numeric, yet the address carries the letter
         // N. A numeric address also has one part less than an alphanumeric one.
         c.SetChecked(ids::kTwoWay, true);
         c.SetChecked(ids::kAlphanumeric, false);
         c.SetChecked(ids::kNumeric, true);
       },
       "PAGE:N//1////0/ffffff/ffffff", "QVNXRD:1/"},
      {"redirect puts the redirect PINs into the address",
       [](auto& c) {
         // The address carries the redirect PIN 9, while field 1 of the record keeps the primary
         // PIN 1.
         c.SetChecked(ids::kRedirect, true);
         c.SetText(ids::kRedirectPins[0], "9");
       },
       "PAGE:A//9///0/0/0/ffffff/ffffff", "QVNXRD:1/"},
      {"different PINs unchecked saves only the first",
       [](auto& c) { c.SetText(ids::kPins[1], "2"); }, "PAGE:A//1///0/0/0/ffffff/ffffff", "QVNXRD:1/"},
      {"different PINs", [](auto& c) {
         // Five PINs are joined by four tildes, and empty ones keep their place, so 1 and 2 alone
         // give "1~2~~~".
         c.SetChecked(ids::kDifferentPins, true);
         c.SetText(ids::kPins[1], "2");
       },
       "PAGE:A//1~2~~~///0/0/0/ffffff/ffffff", "QVNXRD:1~2~~~/"},
      {"override without parts", [](auto& c) {
         // With no part chosen, the override adds nothing and the format number is 1.
         c.SetChecked(ids::kOverrideFormat, true);
         c.SetChecked(ids::kSendCounter, true);
       },
       "PAGE:A//1///0/1/0/ffffff/ffffff", "QVNXRD:1/"},
      {"override with From and Body", [](auto& c) {
         // From and Body together give the format number 10.
         c.SetChecked(ids::kOverrideFormat, true);
         c.SetChecked(ids::kFrom, true);
         c.SetChecked(ids::kBody, true);
       },
       "PAGE:A//1///0/10/0/ffffff/ffffff", "QVNXRD:1/"},
  };
  for (const Row& r : rows) {
    SetUp();
    Contact({{"targetAddress", {S("PAGE:new")}}});
    auto& page = Open();
    page.controls().SetText(ids::kPins[0], "1");
    r.edit(page.controls());
    page.OnApply();
    EXPECT_EQ(Values("targetAddress").at(0), r.address) << r.label;
    EXPECT_TRUE(Values("extensionData").at(0).starts_with(r.record_head)) << r.label << ": " << Values("extensionData").at(0);
    TearDown();
  }

  // Encrypted: the address and field 1 scrambled, field 18 plain.
  dir_ = nullptr;
  // The loop ended with a TearDown, so the fixture is set up once more for the last case.
  SetUp();
  // The address type comes from the contact's own targetAddress, so this device must be saved as
  // X400 and not as PAGE.
  Contact({{"targetAddress", {S("X400:new")}}});
  auto& page = Open();
  auto& c = page.controls();
  c.SetText(ids::kPins[0], "1234");
  c.SetText(ids::kRedirectPins[0], "5678");
  c.SetChecked(ids::kRedirect, true);
  c.SetChecked(ids::kEncryptPins, true);
  page.OnApply();
  // The expected texts are made with the same scrambling from the typed digits.
  std::string primary = "1234", redirect = "5678";
  device::ScramblePins(primary);
  device::ScramblePins(redirect);
  // With redirect on, the address takes the redirect PIN, here in its scrambled form.
  EXPECT_EQ(Values("targetAddress").at(0), "X400:A//" + redirect + "///0/0/0/ffffff/ffffff");
  const std::string record = Values("extensionData").at(0);
  EXPECT_TRUE(record.starts_with("QVNXRD:" + primary + "/")) << record;
  // The record ends with the redirect flag 1 and the redirect PIN as it was typed.
  EXPECT_TRUE(record.ends_with("/1/5678")) << record;
}

TEST_F(PageTest, ProxyAddressesOfOtherTypesStayAndOneRecordIsWritten) {
  // Two values of the page's type: the address stands once, in the place of the first (the directory
  // refuses a value twice, and the record would be saved without its address).
  Contact({{"targetAddress", {S("PAGE:old")}},
           {"proxyAddresses",
            {S("PAGE:older"), S("SMTP:pager@quorvane.test"), S("X400:c=US;a= ;p=Org;s=Pager;"), S("PAGE:old")}},
           {"extensionData", {O("QVNXRD:1/a/1/"), O("kept"), O("QVNXRD:2//1/300//0/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/")}}});
  auto& page = Open();
  EXPECT_EQ(page.controls().Text(ids::kPins[0]), "2") << "the later record wins";
  page.OnApply();
  // The second save finds the values written by the first and must replace them instead of adding
  // another address or record.
  page.OnApply();
  const std::string address = "PAGE:A//2///0/0/0/ffffff/ffffff";
  // The remaining values keep their order. The X400 value stays because the type of this contact
  // is PAGE.
  EXPECT_EQ(Values("proxyAddresses"),
            (std::vector<std::string>{address, "SMTP:pager@quorvane.test", "X400:c=US;a= ;p=Org;s=Pager;"}));
  // Both old records give way to one, written first, and the value without the record prefix
  // follows it.
  EXPECT_EQ(Values("extensionData"),
            (std::vector<std::string>{"QVNXRD:2//1/300//0/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/", "kept"}));
}

TEST_F(PageTest, AContactThatCannotBeWrittenGetsOneReportAndKeepsItsValues) {
  Contact({{"targetAddress", {S("PAGE:new")}}, {"extensionData", {O("QVNXRD:1/a/1/")}}});
  auto& page = Open();
  page.controls().SetText(ids::kPins[0], "42");
  // Write access is taken away after the page has loaded, so reading works and only the save
  // fails.
  dir_->SetReadOnly(true);
  // The apply returns true even though nothing was saved; the user learns of the failure from the
  // box. A single box shows that the save stops at the first failed write and does not go on to
  // the other attributes.
  EXPECT_TRUE(page.OnApply());
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Quorvane/ex Text Messaging Device Management");
  EXPECT_TRUE(prompter_.boxes[0].text.starts_with("An error was encountered when attempting to set the Extension Data "
                                                  "for the object " + kPath + ".  The device could not be saved; "
                                                  "nothing of it was changed."))
      << prompter_.boxes[0].text;
  // Both attributes are checked, since an address saved without its record, or the reverse, would
  // leave the device half changed.
  EXPECT_EQ(Values("targetAddress"), std::vector<std::string>{"PAGE:new"});
  EXPECT_EQ(Values("extensionData"), std::vector<std::string>{"QVNXRD:1/a/1/"});
}

TEST_F(PageTest, AnUnreadableContactIsReportedAndItsDefaultsAreNotSaved) {
  auto& page = Open();  // no contact at all
  // Reading fails step by step: the address, then the extension data, then the address once more,
  // with the closing message that nothing can be displayed.
  ASSERT_EQ(prompter_.boxes.size(), 3u);
  EXPECT_TRUE(prompter_.boxes[0].text.starts_with("An error was encountered when attempting to get the Email address"));
  EXPECT_TRUE(prompter_.boxes[1].text.starts_with("An error was encountered when attempting to open the Extension Data"));
  EXPECT_TRUE(prompter_.boxes[2].text.starts_with("An error was encountered when attempting to get the Email address"));
  EXPECT_TRUE(prompter_.boxes[2].text.ends_with("the device's properties cannot be displayed."));
  // Even without a contact the page can build an address, using PAGE as the type and alphanumeric
  // as the default.
  EXPECT_EQ(page.BuildDeviceAddress().substr(0, 7), "PAGE:A/");

  // The defaults of a device that could not be read are not saved over it; a change is.
  prompter_.boxes.clear();
  page.OnApply();
  EXPECT_TRUE(prompter_.boxes.empty()) << "nothing written";
  // Changing the text of a control is enough for the page to see an edit; no change handler is
  // called here.
  page.controls().SetText(ids::kPins[0], "77");
  page.OnApply();
  EXPECT_FALSE(prompter_.boxes.empty()) << "the save ran (and failed: there is no contact)";
}

TEST_F(PageTest, ReminderSenderResolvesExactDisplayNames) {
  // The reminder setting is stored, but without extensionData the page leaves it unread, so
  // CN=Nobody must not appear.
  Contact({{"targetAddress", {S("PAGE:new")}}, {"extensionAttribute1", {S("1,CN=Nobody")}}});
  auto& page = Open();
  EXPECT_TRUE(page.reminder_user_dn().empty()) << "settings without extensionData are not read";
  // The star must be taken literally and not as a wildcard, and "Alice" is only the beginning of a
  // display name, so neither may resolve.
  struct Row {
    std::string typed;
    std::string dn;
  } rows[] = {{"Alice (Ops)", "CN=User (One),CN=Users,DC=quorvane,DC=test"}, {"*", ""}, {"Alice", ""}, {"", ""}};
  // The rows run on one page, so the rows after the first also show that a failed lookup clears
  // the DN found before.
  for (const Row& r : rows) {
    page.controls().SetText(ids::kReminderSender, r.typed);
    // Typing only marks the name as unresolved; the lookup waits until the field loses the focus.
    page.OnChangeReminderSender(true);
    EXPECT_FALSE(page.reminder_resolved());
    page.OnKillfocusReminderSender();
    EXPECT_EQ(page.reminder_user_dn(), r.dn) << r.typed;
    EXPECT_EQ(page.reminder_resolved(), !r.dn.empty()) << r.typed;
  }
  // The last row left the field empty, so the name is entered and resolved again before the save.
  page.controls().SetText(ids::kReminderSender, "Alice (Ops)");
  page.OnKillfocusReminderSender();
  page.OnApply();
  // The 0 before the comma shows that the stored "1,CN=Nobody" was not carried over.
  EXPECT_EQ(Values("extensionAttribute1"), std::vector<std::string>{"0,CN=User (One),CN=Users,DC=quorvane,DC=test"});
  // Names that did not resolve were passed over without a message.
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(PageTest, ASlashInAPinKeepsThePageUntilItIsRemoved) {
  Contact({{"targetAddress", {S("PAGE:new")}}});
  auto& page = Open();
  // The slash separates the fields of both the record and the address, so one inside a PIN would
  // shift the fields behind it.
  page.controls().SetText(ids::kPins[0], "12/34");
  // A false result keeps the user on the page, and one box gives the reason.
  EXPECT_FALSE(page.OnKillActive());
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  page.controls().SetText(ids::kPins[0], "1234");
  EXPECT_TRUE(page.OnKillActive());
}

}  // namespace
}  // namespace devicepage_test
