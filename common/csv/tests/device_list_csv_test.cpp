/*
 * Pins down the exact text of device list lines and what the import makes of them. The golden test
 * takes each contact of DeviceCases through the whole path: contact, row, line, list, row again,
 * imported record. Table tests then check the single column rules, the header's effect on the
 * columns, and the merging and normalising of imported values. The last large table feeds whole
 * files, good and damaged, to ReadDeviceListCsv, with lines built by LineWith and DeviceLine. The
 * tests share no changing state, so their order does not matter.
 */
#include "common/csv/device_list_csv.h"

#include <gtest/gtest.h>

#include "common/csv/device_csv_import.h"

namespace csv {
namespace {

// Spelled out here instead of taken from the code under test, so that a renamed or moved column
// fails. It has 18 columns, and the column numbers given to LineWith count along it.
constexpr const char* kGoldenHeader =
    "DistinguishedName,LegacyDN,Display Name,Alias,Type,2-Way,Service,Access List,PIN,Alternate PIN,"
    "Use Alternate PIN,Legacy Maximum Page Length,Features,Counter,Weekday Time Restrictions,"
    "Weekend Time Restrictions,RemindersEnable,RemindersFromDN";

// Builds a contact in the fixed container. `reminders` as nullopt stands for a contact without the
// attribute, which differs from an empty text. A record that does not decode is reported with its
// text, but the contact is still returned and the test goes on.
DeviceCsvContact Contact(const char* displayName, const char* alias, const char* legacyDn,
                         std::optional<std::string> reminders, const char* record) {
  DeviceCsvContact c;
  c.Container = "CN=Users,DC=quorvane,DC=test";
  c.LegacyExchangeDn = legacyDn;
  c.DisplayName = displayName;
  c.Alias = alias;
  c.ReminderSettings = std::move(reminders);
  EXPECT_EQ(device::DecodeDeviceRecord(record, c.Record), 1) << record;
  return c;
}

struct DeviceCase {
  const char* label;
  DeviceCsvContact contact;
  std::string line;
  // What the import makes of the two reminder columns, which need not equal the stored value: no
  // settings are written as N and "", and come back as "0,"; a stored "1" comes back as "1,".
  std::string importedReminders;
};

// Each record is given in its stored form, so the lines show what the export changes. Masks lose
// their leading zeros and capitals: 00ff00 is written ff00. The alternate PIN '=x has an
// apostrophe of its own and is written ''=x. In an access list "(47)" becomes "/", and a path that
// itself begins with "/" is written "//x", because the import takes one leading "/" off (the WCTP
// case of the file table below shows this).
std::vector<DeviceCase> DeviceCases() {
  return {
      {"alphanumeric, reminders only when out of office, masks in upper case and with leading zeros",
       Contact("Pager One", "pager1", "/o=Org/ou=Site/cn=Recipients/cn=pager1", std::string("1,CN=Ann,OU=Staff"),
               "QVNXRD:1234567/TAP:5551212:1200::0:80/7/300//80/8/2/*/Alphanumeric/Acme Paging/1/5/FFFFFF/00ff00/0/0/"),
       "\"CN=Users,DC=quorvane,DC=test\",\"/o=Org/ou=Site\",\"Pager One\",\"pager1\",Alphanumeric,No,"
       "\"Acme Paging\",\"TAP:5551212:1200::0:80\",1234567,,No,80,1,7,ffffff,ff00,Y,\"CN=Ann,OU=Staff\"\r\n",
       "1,CN=Ann,OU=Staff"},
      {"numeric without reminder settings or legacy DN",
       Contact("Pager Two", "pager2", "", std::nullopt,
               "QVNXRD:7654321/DTMF:5553434:8:2:*/0////8/2/*/Numeric/Beep Co/0//ffffff/0/0/0/"),
       "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Pager Two\",\"pager2\",Numeric,No,\"Beep Co\","
       "\"DTMF:5553434:8:2:*\",7654321,,No,,0,0,ffffff,0,N,\"\"\r\n",
       "0,"},
      {"two-way with alternate PINs holding \"/\", a legacy DN that begins with /cn=, quotes in the name",
       Contact("Ann \"Big\" Lee", "ann", "/cn=Recipients/cn=ann", std::string("1"),
               "QVNXRD:P12~~~~/SNPP:snpp.example:444:0:0:::160/12///////Alphanumeric/Two Way Co/15/0/fff/0/1/1/555/666"),
       "\"CN=Users,DC=quorvane,DC=test\",\"/cn=Recipients/cn=ann\",\"Ann \"\"Big\"\" Lee\",\"ann\",Alphanumeric,Yes,"
       "\"Two Way Co\",\"SNPP:snpp.example:444:0:0:::160\",P12~~~~,555/666,Yes,,15,12,fff,0,Y,\"\"\r\n",
       "1,"},
      {"values a spreadsheet would take for formulas, numbers or dates, a line break, a comma in a bare column",
       Contact("=HYPERLINK(\"x\")\nPager", "@alias", "/o=Org/cn=Other/cn=x", std::string("0,CN=Ann"),
               "QVNXRD:0123/+1,5/12///////Alphanumeric/-Svc/1//3e4/ffffff/0/0/'=x"),
       "\"CN=Users,DC=quorvane,DC=test\",\"/o=Org/cn=Other/cn=x\",\"'=HYPERLINK(\"\"x\"\")\nPager\",\"'@alias\","
       "Alphanumeric,No,\"'-Svc\",\"'+1,5\",'0123,''=x,No,,1,12,'3e4,ffffff,N,\"CN=Ann\"\r\n",
       "0,CN=Ann"},
      {"WCTP paths with \"/\" as typed (\"(47)\" in the record), one of them beginning with \"/\"",
       Contact("Pager Web", "web", "", std::nullopt,
               "QVNXRD:99/WCTP:w.example:443:wctp(47)send:1:id:code:;WCTP:v.example:80:(47)x:0:::/0///////"
               "Alphanumeric/Web Co/0//ffffff/ffffff/0/0/"),
       "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Pager Web\",\"web\",Alphanumeric,No,\"Web Co\","
       "\"WCTP:w.example:443:wctp/send:1:id:code:;WCTP:v.example:80://x:0:::\",99,,No,,0,0,ffffff,ffffff,N,\"\"\r\n",
       "0,"},
  };
}

TEST(DeviceListCsv, HeaderIsTheGoldenLine) {
  EXPECT_EQ(DeviceListCsvHeader(), kGoldenHeader);
  EXPECT_EQ(DeviceListCsvHeaderLine(), std::string(kGoldenHeader) + "\r\n");
  // Writer and reader of the header must agree: if the reader missed the two leading columns, the
  // values of each line would be taken for the wrong columns.
  DeviceListCsvLayout layout = ReadDeviceListCsvHeader(DeviceListCsvHeader());
  EXPECT_TRUE(layout.HasDnColumn);
  EXPECT_TRUE(layout.HasLegacyDnColumn);
}

// Both directions are checked against fixed expectations: the line against its golden text, then
// the row read back against the row written. A mistake made alike in writing and reading would
// pass the second check but not the first.
TEST(DeviceListCsv, DevicesAreWrittenAsGoldenLinesAndReadBackByTheImport) {
  for (const DeviceCase& c : DeviceCases()) {
    DeviceCsvRow row = DeviceCsvRowOf(c.contact);
    std::string line = FormatDeviceCsvLine(row);
    EXPECT_EQ(line, c.line) << c.label;

    const DeviceListCsvText list = ReadDeviceListCsv(DeviceListCsvHeaderLine() + line);
    // Stops the test here, as the lines below index Devices[0].
    ASSERT_EQ(list.Devices.size(), 1u) << c.label;
    EXPECT_EQ(list.Devices[0].Error, "") << c.label;
    const DeviceCsvRow& back = list.Devices[0].Row;
    EXPECT_EQ(back, row) << c.label;
    // The column may hold a shortened legacy DN; the alias is needed to build the full one again.
    EXPECT_EQ(LegacyDnOfColumn(back.LegacyDn, back.Alias), c.contact.LegacyExchangeDn) << c.label;

    ImportedDevice imported = ImportDeviceCsvRow(back);
    const device::DeviceRecord& want = c.contact.Record;
    const device::DeviceRecord& got = imported.Record;
    EXPECT_EQ(got.Pins, want.Pins) << c.label;
    EXPECT_EQ(got.AccessList, want.AccessList) << c.label;
    EXPECT_EQ(got.Counter, want.Counter) << c.label;
    EXPECT_EQ(got.LegacyMaxPageLength, want.LegacyMaxPageLength) << c.label;
    EXPECT_EQ(got.Type, want.Type) << c.label;
    EXPECT_EQ(got.Service, want.Service) << c.label;
    EXPECT_EQ(got.Features, want.Features) << c.label;
    EXPECT_EQ(got.WeekdayHours, want.WeekdayHours) << c.label;
    EXPECT_EQ(got.WeekendHours, want.WeekendHours) << c.label;
    EXPECT_EQ(got.TwoWay, want.TwoWay) << c.label;
    EXPECT_EQ(got.UseAlternatePins, want.UseAlternatePins) << c.label;
    EXPECT_EQ(got.AlternatePins, want.AlternatePins) << c.label;
    // Record fields that have no column in the list. The first case's record holds such values,
    // for example the 300 between Counter 7 and page length 80, and they must come back empty.
    // Joined into one string, they are checked with a single comparison.
    EXPECT_EQ(got.LegacyComm + got.LegacyText + got.DtmfPauseAfterDial + got.DtmfPauseAfterPin +
                  got.DtmfSeparator + got.MaxPages,
              "")
        << c.label;
    EXPECT_EQ(imported.ReminderSettings, c.importedReminders) << c.label;
  }
}

// A legacy DN loses its tail "/cn=Recipients/cn=" plus alias, so "/o=Org/ou=Site" is left for
// pager1, and LegacyDnOfColumn puts the tail back. The other rows stay whole: after renaming, the
// alias no longer gives the last part; with a "cn=" part left over, the rest could not be told
// from a full DN; and "/cn=Recipients/cn=pager2" would shrink to "", which means no legacy DN.
TEST(DeviceListCsv, ColumnRules) {
  // The column is cut only where the import gives the whole value back, so that an import of the
  // export leaves legacyExchangeDN as it was.
  struct {
    const char* legacy;
    const char* alias;
    const char* cut;
  } const legacy[] = {
      {"/o=Org/ou=Site/cn=Recipients/cn=pager1", "pager1", "/o=Org/ou=Site"},
      {"/o=Org/ou=Site/cn=Recipients/cn=pager1", "renamed", "/o=Org/ou=Site/cn=Recipients/cn=pager1"},
      {"/o=Org/ou=Site/cn=Config/cn=Recipients/cn=p", "p", "/o=Org/ou=Site/cn=Config/cn=Recipients/cn=p"},
      {"/cn=Recipients/cn=pager2", "pager2", "/cn=Recipients/cn=pager2"},
      {"/o=Org/ou=Site/CN=Recipients/CN=p", "p", "/o=Org/ou=Site/CN=Recipients/CN=p"},
      {"/o=Org/ou=Site/CN=X/cn=Recipients/cn=p", "p", "/o=Org/ou=Site/CN=X/cn=Recipients/cn=p"},
      {"", "p", ""},
  };
  for (const auto& c : legacy) {
    const std::string cut = CutLegacyDn(c.legacy, c.alias);
    EXPECT_EQ(cut, c.cut) << c.legacy;
    // Starts from the cut just made, not from the expected text, so the pair of functions is
    // tested together.
    EXPECT_EQ(LegacyDnOfColumn(cut, c.alias), c.legacy) << c.legacy;
  }

  // Only a flag of exactly "0" means N; "00" and "yes" give Y. In "0;CN=Ann" there is no comma, so
  // the whole text is the flag, which is not "0": the result is Y with an empty DN. Commas after
  // the first stay in the DN, as in "CN=Ann,OU=Staff".
  struct {
    const char* value;
    const char* enable;
    const char* fromDn;
  } const reminders[] = {
      {"1,CN=Ann,OU=Staff", "Y", "CN=Ann,OU=Staff"},
      {"0,CN=Ann", "N", "CN=Ann"},
      {"0,", "N", ""},
      // The text before the first "," is the flag, the whole value when there is no ",".
      {"1", "Y", ""},
      {"0", "N", ""},
      {"0;CN=Ann", "Y", ""},
      {"00,CN=Ann", "Y", "CN=Ann"},
      {"yes,CN=Ann", "Y", "CN=Ann"},
  };
  for (const auto& c : reminders) {
    EXPECT_EQ(RemindersEnableColumn(c.value), c.enable) << c.value;
    EXPECT_EQ(RemindersFromDnColumn(c.value), c.fromDn) << c.value;
  }
}

// The limits matter more than the plain cases. Fifteen digits stay unmarked and sixteen are
// marked, because spreadsheets keep fifteen significant digits. "3e4" is marked since it would
// turn into 30000, while "3ff00" is no number and stays. Yet a value "'3ff00" gets a second
// apostrophe, because TextUnmark also takes the mark off such masks, as older lists have them.
TEST(DeviceListCsv, TextMarkIsUndoneByTextUnmark) {
  // Marked: what a spreadsheet evaluates or converts; nothing else.
  struct {
    const char* value;
    const char* marked;
  } const cases[] = {
      // formulas, also after blanks or a TAB; a TAB or CR first
      {"=1+1", "'=1+1"}, {"+49 555", "'+49 555"}, {"-x", "'-x"}, {"@home", "'@home"}, {"  =1+1", "'  =1+1"},
      {"\t=1+1", "'\t=1+1"}, {"\t", "'\t"}, {"\rx", "'\rx"},
      // numbers a spreadsheet would write back otherwise
      {"0123", "'0123"}, {"3e4", "'3e4"}, {"1.5E-3", "'1.5E-3"}, {"1.5", "'1.5"}, {".5", "'.5"}, {"1,5", "'1,5"},
      {"1234567890123456", "'1234567890123456"}, {" 123", "' 123"}, {"123 ", "'123 "},
      // dates, times and booleans
      {"1/2", "'1/2"}, {"12-31", "'12-31"}, {"2024-01-31", "'2024-01-31"}, {"31.12.2024", "'31.12.2024"},
      {"1/2024", "'1/2024"}, {"12:30", "'12:30"}, {"1:30 pm", "'1:30 pm"}, {"Jan 5", "'Jan 5"},
      {"5-jan-2024", "'5-jan-2024"}, {"September 5, 2024", "'September 5, 2024"}, {"true", "'true"},
      {"FALSE", "'FALSE"},
      // kept as they are: plain integers, masks, PIN lists, names, other texts
      {"", ""}, {"0", "0"}, {"1234567", "1234567"}, {"123456789012345", "123456789012345"}, {"ffffff", "ffffff"},
      {"3ff00", "3ff00"}, {"11~22~33", "11~22~33"}, {"555/666", "555/666"}, {"2nd floor", "2nd floor"},
      {"Pager", "Pager"}, {"May", "May"}, {"Pager May 5", "Pager May 5"}, {"trueish", "trueish"}, {" ", " "},
      {"TAP:5551212:1200::0:80", "TAP:5551212:1200::0:80"}, {"P12~~~~", "P12~~~~"}, {"1e", "1e"},
      // one-to-one: an apostrophe of the value's own gets one more where TextUnmark would take it off
      {"'=x", "''=x"}, {"'0123", "''0123"}, {"'3ff00", "''3ff00"}, {"'plain", "'plain"}, {"''", "''"}, {"'", "'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextMark(c.value), c.marked) << c.value;
    // Unmarks the expected text rather than TextMark's result, so each function is checked on its
    // own.
    EXPECT_EQ(TextUnmark(c.marked), c.value) << c.value;
  }
  // 1 << 20 is 1,048,576 apostrophes; one nested call for each could use up the stack.
  const std::string apostrophes(1 << 20, '\'');  // looked through without a call for each
  EXPECT_EQ(TextUnmark(TextMark(apostrophes + "0123")), apostrophes + "0123");
}

// A leading column counts only with the comma after its name, so "DistinguishedName" alone gives
// false and "DistinguishedName,LegacyDN" gives just the first. Names are matched with their case:
// "distinguishedName" is not recognised, and LegacyDN behind it is then not looked for either.
TEST(DeviceListCsv, HeaderDecidesTheLeadingColumns) {
  struct {
    const char* header;
    bool dn;
    bool legacy;
  } const cases[] = {
      {kGoldenHeader, true, true},
      {"DistinguishedName,Display Name,Alias,Type", true, false},
      {"Display Name,Alias,Type", false, false},
      {"DistinguishedName", false, false},
      {"DistinguishedName,LegacyDN", true, false},
      {"DistinguishedName,LegacyDN,", true, true},
      {"distinguishedName,LegacyDN,Display Name", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    DeviceListCsvLayout layout = ReadDeviceListCsvHeader(c.header);
    EXPECT_EQ(layout.HasDnColumn, c.dn) << c.header;
    EXPECT_EQ(layout.HasLegacyDnColumn, c.legacy) << c.header;
  }
}

// Cuts the line at its last comma `count` times. The line needs at least that many commas, since a
// failed rfind would make resize throw, and the columns cut off must not hold a comma inside
// quotes.
std::string WithoutLastColumns(std::string line, int count) {
  while (count-- > 0) line.resize(line.rfind(','));
  return line;
}

TEST(DeviceListCsv, LinesHaveTheColumnsOfTheirHeader) {
  const std::string names =
      "Display Name,Alias,Type,2-Way,Service,Access List,PIN,Alternate PIN,Use Alternate PIN,"
      "Legacy Maximum Page Length,Features,Counter,Weekday Time Restrictions,Weekend Time Restrictions";
  const std::string reminders = names + ",RemindersEnable,RemindersFromDN";
  // Fourteen values for the fourteen names, written in the short and mixed-case forms a person
  // might type; the checks on the imported record below show what they become, such as "Yes" to
  // "1" and FF to 0xff.
  const std::string columns = "\"Pager\",\"p1\",n,y,\"Svc\",\"SNPP:h\",123,,no,80,Yes,4,FF,0";
  struct {
    const char* label;
    std::string header;
    std::string line;
    const char* container;
    // Whether the header has each reminder column. The row has to carry this along, because a
    // missing column and switched-off reminders both import as "0,", and MergeReminderSettings
    // needs to tell them apart.
    bool hasEnable, hasFromDn;
    const char* reminders;  // for a new contact; an existing one keeps the parts the list has no column for
  } const cases[] = {
      {"no leading and no reminder columns", names, columns, "", false, false, "0,"},
      {"container column only", "DistinguishedName," + names, "\"OU=x,DC=y\"," + columns, "OU=x,DC=y", false, false,
       "0,"},
      {"RemindersEnable without RemindersFromDN", names + ",RemindersEnable", columns + ",Y", "", true, false, "1,"},
      {"both reminder columns", reminders, columns + ",y,\"CN=Ann\"", "", true, true, "1,CN=Ann"},
      {"reminders off with a user", reminders, columns + ",N,CN=Ann", "", true, true, "0,CN=Ann"},
  };
  for (const auto& c : cases) {
    const DeviceListCsvText list = ReadDeviceListCsv(c.header + "\r\n" + c.line + "\r\n");
    ASSERT_EQ(list.Devices.size(), 1u) << c.label;
    ASSERT_EQ(list.Devices[0].Error, "") << c.label;
    const DeviceCsvRow& row = list.Devices[0].Row;
    EXPECT_EQ(row.Container, c.container) << c.label;
    // None of these headers has the LegacyDN column, so the value has to stay empty instead of
    // taking its neighbour's.
    EXPECT_EQ(row.LegacyDn, "") << c.label;
    EXPECT_EQ(row.DisplayName, "Pager") << c.label;
    // The last of the fourteen fixed columns: a right value here shows that the leading columns
    // have not shifted the others.
    EXPECT_EQ(row.WeekendHours, "0") << c.label;
    EXPECT_EQ(row.HasRemindersEnable, c.hasEnable) << c.label;
    EXPECT_EQ(row.HasRemindersFromDn, c.hasFromDn) << c.label;
    ImportedDevice imported = ImportDeviceCsvRow(row);
    EXPECT_EQ(imported.ReminderSettings, c.reminders) << c.label;
    EXPECT_EQ(imported.Record.Type, "n") << c.label;
    EXPECT_TRUE(imported.Record.TwoWay) << c.label;
    EXPECT_FALSE(imported.Record.UseAlternatePins) << c.label;
    EXPECT_EQ(imported.Record.Features, "1") << c.label;
    EXPECT_EQ(imported.Record.WeekdayHours, 0xffu) << c.label;

    // A column more or less than the header has: the line is not one of this list.
    for (const std::string& other : {c.line + ",x", WithoutLastColumns(c.line, 1)}) {
      const DeviceListCsvText wrong = ReadDeviceListCsv(c.header + "\r\n" + other + "\r\n");
      ASSERT_EQ(wrong.Devices.size(), 1u) << c.label;
      // Just the start of the message is compared, as the counts in it differ from header to
      // header.
      EXPECT_TRUE(wrong.Devices[0].Error.starts_with("the line has ")) << c.label << ": " << wrong.Devices[0].Error;
    }
  }
}

// A part the list has no column for comes from the stored value. With RemindersEnable alone,
// stored "1,CN=Ann" and imported "0," give "0,CN=Ann": the flag from the list, the user from the
// contact. A stored "1" without a comma comes out as "1,", so the result has both parts even when
// the list changes neither.
TEST(DeviceListCsv, MissingReminderColumnsKeepWhatTheContactHolds) {
  struct {
    const char* stored;
    const char* imported;
    bool hasEnable, hasFromDn;
    const char* want;
  } const cases[] = {
      {"1,CN=Ann", "0,", false, false, "1,CN=Ann"},
      {"1,CN=Ann", "0,", true, false, "0,CN=Ann"},
      {"0,CN=Ann", "1,", true, false, "1,CN=Ann"},
      {"1", "0,", false, false, "1,"},
      {"0,", "1,CN=Bob", true, true, "1,CN=Bob"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MergeReminderSettings(c.stored, c.imported, c.hasEnable, c.hasFromDn), c.want) << c.stored;
  }
}

// Fills rows directly, so values such as "zz" that ReadDeviceListCsv refuses reach
// ImportDeviceCsvRow too. Types beginning with n or N are kept as written and the others become
// Alphanumeric. Yes and no forms of Features turn into "1" and "0"; other texts stay. A mask may
// have a leading blank and "0x"; one without hexadecimal digits gives 0. "123456789" needs more
// than 32 bits and gives 0xffffffff, not the wrapped 0x23456789.
TEST(DeviceListCsv, ImportNormalisesTypeFeaturesFlagsAndMasks) {
  struct {
    const char* type;
    const char* wantType;
    const char* features;
    const char* wantFeatures;
    const char* flag;
    bool wantFlag;
    const char* mask;
    uint32_t wantMask;
  } const cases[] = {
      {"", "Alphanumeric", "", "", "", false, "", 0},
      {"Numeric", "Numeric", "Yes", "1", "Yes", true, "FFFFFF", 0xffffff},
      {"numeric", "numeric", "no", "0", "y", true, "00ff00", 0xff00},
      {"Alpha", "Alphanumeric", "15", "15", "No", false, " 0x1f", 0x1f},
      {"x", "Alphanumeric", "Nope", "0", "1", false, "zz", 0},
      {"N", "N", "7 days", "7 days", "yes", true, "123456789", 0xffffffff},
  };
  for (const auto& c : cases) {
    DeviceCsvRow row;
    row.Type = c.type;
    row.Features = c.features;
    row.TwoWay = c.flag;
    row.UseAlternatePins = c.flag;
    row.WeekdayHours = c.mask;
    row.WeekendHours = c.mask;
    device::DeviceRecord r = ImportDeviceCsvRow(row).Record;
    EXPECT_EQ(r.Type, c.wantType) << c.type;
    EXPECT_EQ(r.Features, c.wantFeatures) << c.features;
    EXPECT_EQ(r.TwoWay, c.wantFlag) << c.flag;
    EXPECT_EQ(r.UseAlternatePins, c.wantFlag) << c.flag;
    EXPECT_EQ(r.WeekdayHours, c.wantMask) << c.mask;
    EXPECT_EQ(r.WeekendHours, c.wantMask) << c.mask;
  }
}

// A list's device line: fixed columns but for `changes` (column number from 1, text as it stands in
// the file).
std::string LineWith(std::initializer_list<std::pair<int, std::string>> changes) {
  // Valid values for the 18 columns of the golden header, quoted where the export quotes them. A
  // test changes just the columns it is about, so a refusal can be traced to that change.
  std::vector<std::string> columns = {"\"CN=Users,DC=q\"", "\"\"", "\"Name\"", "\"alias\"", "Alphanumeric", "No",
                                      "\"Svc\"", "\"TAP:1\"", "1234", "", "No", "80", "0", "1", "ff", "ff", "N",
                                      "\"\""};
  // Column 1 is index 0; at() throws for a number outside 1 to 18, so a mistyped number cannot go
  // unnoticed.
  for (const auto& [column, text] : changes) columns.at(column - 1) = text;
  std::string line;
  // The comma is left out while the line is still empty, so the first column must not be an empty
  // text, or its separator would be lost. No line end is added; callers choose one.
  for (const std::string& c : columns) line += (line.empty() ? "" : ",") + c;
  return line;
}

// A list's device line: `name`, `pin` and the weekday mask as they stand in the file, the rest fixed.
std::string DeviceLine(const std::string& name, const std::string& pin = "1234", const std::string& mask = "ff") {
  return LineWith({{3, name}, {9, pin}, {15, mask}});
}

// Covers encodings, line ends, quoting, column counts and the kind of value each column takes. A
// refused line must not disturb the lines after it, so many cases put a good device behind a bad
// one. The case with the missing comma still has 18 columns, as its line also carries one value
// too many for the rest; the count cannot reveal the shift, but "80" under Use Alternate PIN does.
TEST(DeviceListCsv, FilesAsSpreadsheetsAndEditorsLeaveThem) {
  const std::string header = DeviceListCsvHeader();
  // The three bytes that mark a text as UTF-8. With them the file is held to UTF-8: a lone byte FC
  // is then refused, where the same byte in an unmarked file is read as Windows-1252.
  const std::string bom = "\xEF\xBB\xBF";
  // The defaults repeat LineWith's fixed values, so an entry names only what differs from them.
  struct Want {
    int line;
    // One field serves both outcomes: if an expected refusal does not come, the display name is
    // compared with the refusal's text and the test fails.
    std::string nameOrError;  // the display name read, or the refusal
    const char* pin = "1234";
    uint32_t mask = 0xff;
    const char* accessList = "TAP:1";
  };
  const std::string kNotClosed = "a quoted value is not closed on its line";
  const std::string kBareQuote = "a quote stands inside a value that does not begin with one";
  auto notA = [](const char* column, const char* kind) {
    return std::string("the column \"") + column + "\" does not hold " + kind;
  };
  // The limit is on bits, not digits: 00ffffff and 0x00FF00 are accepted, 1000000 needs 25 bits
  // and is refused. An empty mask is refused as well, except on a line whose Service is DELETE,
  // where the remaining columns are not checked.
  const char* kMaskKind = "a hexadecimal hour mask of at most 24 bits (ffffff)";
  struct {
    const char* label;
    // The file's raw bytes. Names are expected in Windows-1252 whatever the file's encoding, so C3
    // BC in a UTF-8 file is read as FC. The NUL case gives its length, 10, because a plain literal
    // would end at the NUL. One literal is split before "d", since a hex escape takes in any hex
    // digits that follow it.
    std::string file;
    std::vector<Want> want;
  } const cases[] = {
      {"UTF-8 with a byte-order mark", bom + header + "\r\n" + DeviceLine("\"M\xC3\xBCller Pager\""),
       {{2, "M\xFCller Pager"}}},
      {"UTF-8 without a byte-order mark", header + "\n" + DeviceLine("\"M\xC3\xBCller Pager\"") + "\n",
       {{2, "M\xFCller Pager"}}},
      {"Windows-1252", header + "\r\n" + DeviceLine("\"M\xFCller Pager\"") + "\r\n", {{2, "M\xFCller Pager"}}},
      {"CR line ends", header + "\r" + DeviceLine("\"One\"") + "\r" + DeviceLine("\"Two\"") + "\r",
       {{2, "One"}, {3, "Two"}}},
      {"a line break inside a quoted name",
       header + "\r\n" + DeviceLine("\"Line\r\nBreak\"") + "\r\n" + DeviceLine("\"Next\"") + "\r\n",
       {{2, "Line\r\nBreak"}, {4, "Next"}}},
      {"doubled quotes", header + "\r\n" + DeviceLine("\"He said \"\"hi\"\", ok\"") + "\r\n",
       {{2, "He said \"hi\", ok"}}},
      {"quotes that are not doubled",
       header + "\r\n" + DeviceLine("\"He said \"hi\", ok\"") + "\r\n" + DeviceLine("\"Next\"") + "\r\n",
       {{2, "a quote inside a quoted value is not doubled"}, {3, "Next"}}},
      {"a quote that is never closed",
       header + "\r\n" + DeviceLine("\"Next\"") + "\r\n\"Open, no end\r\nx,y\r\n",
       {{2, "Next"}, {3, kNotClosed}, {4, "the line has 2 columns where the header has 18"}}},
      // A line short of the reminder columns would otherwise turn the device's reminders off.
      {"too few and too many columns",
       header + "\r\n\"Short\",x\r\n" + DeviceLine("\"Long\"") + ",extra\r\n\r\n" + DeviceLine("\"Ok\"") +
           "\r\n" + WithoutLastColumns(DeviceLine("\"Seventeen\""), 1) + "\r\n" +
           WithoutLastColumns(DeviceLine("\"Sixteen\""), 2) + "\r\n",
       {{2, "the line has 2 columns where the header has 18"},
        {3, "the line has 19 columns where the header has 18"},
        {5, "Ok"},
        {6, "the line has 17 columns where the header has 18"},
        {7, "the line has 16 columns where the header has 18"}}},
      {"a header with a column too many", header + ",Notes\r\n" + DeviceLine("\"Ok\"") + ",x\r\n",
       {{2, "the header line has 19 columns where 16 to 18 were expected"}}},
      {"a name outside Windows-1252", header + "\r\n" + DeviceLine("\"\xC5\x81\xC3\xB3" "d\xC5\xBA Pager\""),
       {{2, "the column \"Display Name\" holds characters that the device list cannot hold"}}},
      {"a file marked UTF-8 that is not", bom + header + "\r\n" + DeviceLine("\"M\xFCller\""),
       {{2, "the column \"Display Name\" holds characters that the device list cannot hold"}}},
      // The five bytes Windows-1252 leaves undefined, as bytes and as the UTF-8 of the C1 controls
      // that stand for them.
      {"bytes that Windows-1252 leaves undefined",
       header + "\r\n" + DeviceLine("\"A\x81\"") + "\r\n" + DeviceLine("\"B\"", "1\x8D") + "\r\n" +
           LineWith({{4, "\"c\x8F\""}}) + "\r\n" + LineWith({{18, "\"CN=\x90\""}}) + "\r\n" +
           DeviceLine("\"E\x9D\"") + "\r\n" + DeviceLine("\"M\xFCller\"") + "\r\n",
       {{2, "the column \"Display Name\" holds characters that the device list cannot hold"},
        {3, "the column \"PIN\" holds characters that the device list cannot hold"},
        {4, "the column \"Alias\" holds characters that the device list cannot hold"},
        {5, "the column \"RemindersFromDN\" holds characters that the device list cannot hold"},
        {6, "the column \"Display Name\" holds characters that the device list cannot hold"},
        {7, "M\xFCller"}}},
      {"a C1 control in a UTF-8 file", header + "\r\n" + DeviceLine("\"M\xC3\xBCller \xC2\x8D\""),
       {{2, "the column \"Display Name\" holds characters that the device list cannot hold"}}},
      {"PINs and masks as the export marks them", header + "\r\n" + DeviceLine("\"Zero\"", "'0123", "'3e4"),
       {{2, "Zero", "0123", 0x3e4}}},
      {"formulas as the export marks them", header + "\r\n" + DeviceLine("\"'=cmd|' /C calc'!A0\"", "'+123"),
       {{2, "=cmd|' /C calc'!A0", "+123"}}},
      {"a spreadsheet's re-saved numbers are taken as they stand",
       header + "\r\n" + DeviceLine("\"Zero\"", "123", "30000"), {{2, "Zero", "123", 0x30000}}},
      {"marks of lists written before the rule was narrowed",
       header + "\r\n" + DeviceLine("\"Old\"", "'11~22", "'3ff00"),
       {{2, "Old", "11~22", 0x3ff00}}},
      // A quote left open: its line alone is refused, and the lines after it are read on their own.
      {"a quote left open at the end of a line",
       header + "\r\n" + DeviceLine("\"One\"") + "\r\n\"CN=Users,DC=q\",\"\",\"Open\r\n" + DeviceLine("\"Next\"") +
           "\r\n" + DeviceLine("\"Last\"") + "\r\n",
       {{2, "One"}, {3, kNotClosed}, {4, "Next"}, {5, "Last"}}},
      {"the rest of a value left open, with quotes of its own",
       header + "\r\n\"CN=Users,DC=q\",\"\",\"Open\r\nand \"closed\" here\",x\r\n" + DeviceLine("\"Next\"") + "\r\n",
       {{2, kNotClosed}, {3, kBareQuote}, {4, "Next"}}},
      // Each column holds what its kind asks for, or the line is refused naming the column.
      {"a comma missing between PIN and Alternate PIN shifts the later columns",
       header + "\r\n\"CN=Users,DC=q\",\"\",\"Shifted\",\"alias\",Alphanumeric,No,\"Svc\",\"TAP:1\",1234,No,80,0,"
                "1,ffffff,ffffff,0,Y,\"CN=Ann\"\r\n",
       {{2, notA("Use Alternate PIN", "Yes or No")}}},
      {"masks that are not 24-bit hexadecimal",
       header + "\r\n" + DeviceLine("\"A\"", "1", "business") + "\r\n" + DeviceLine("\"B\"", "1", "ffffffffff") +
           "\r\n" + DeviceLine("\"C\"", "1", "1000000") + "\r\n" + DeviceLine("\"D\"", "1", "") + "\r\n" +
           LineWith({{16, "all day"}}) + "\r\n",
       {{2, notA("Weekday Time Restrictions", kMaskKind)},
        {3, notA("Weekday Time Restrictions", kMaskKind)},
        {4, notA("Weekday Time Restrictions", kMaskKind)},
        {5, notA("Weekday Time Restrictions", kMaskKind)},
        {6, notA("Weekend Time Restrictions", kMaskKind)}}},
      {"flags and numbers that are not",
       header + "\r\n" + LineWith({{6, "Maybe"}}) + "\r\n" + LineWith({{12, "80 chars"}}) + "\r\n" +
           LineWith({{13, "7 days"}}) + "\r\n" + LineWith({{14, "ffffff"}}) + "\r\n" + LineWith({{17, "Q"}}) + "\r\n",
       {{2, notA("2-Way", "Yes or No")},
        {3, notA("Legacy Maximum Page Length", "a decimal number")},
        {4, notA("Features", "a decimal number, Yes or No")},
        {5, notA("Counter", "a decimal number")},
        {6, notA("RemindersEnable", "Y or N")}}},
      {"the forms the import has always read",
       header + "\r\n" + LineWith({{3, "\"A\""}, {6, "y"}, {11, "YES"}, {13, "Yes"}, {15, "0x00FF00"}, {17, "yes"}}) +
           "\r\n" + LineWith({{3, "\"B\""}, {6, ""}, {12, ""}, {13, "n"}, {14, ""}, {15, "00ffffff"}, {17, ""}}) +
           "\r\n",
       {{2, "A", "1234", 0xff00}, {3, "B", "1234", 0xffffff}}},
      {"a deletion needs only its container and name",
       header + "\r\n" + LineWith({{3, "\"Gone\""}, {7, "\"DELETE\""}, {9, ""}, {15, ""}, {16, "x"}}) + "\r\n",
       {{2, "Gone", "", 0}}},
      {"a refused record over two lines",
       header + "\r\n" + DeviceLine("\"Line\r\nBreak\"", "1", "zz") + "\r\n" + DeviceLine("\"Next\"") + "\r\n",
       {{2, notA("Weekday Time Restrictions", kMaskKind) + " (the device's values run on to line 3)"}, {4, "Next"}}},
      // What the directory must not get, and what the list shows as typed.
      {"a NUL byte in a value", header + "\r\n" + DeviceLine(std::string("\"Nul\0Name\"", 10)) + "\r\n",
       {{2, "the column \"Display Name\" holds a NUL byte"}}},
      {"WCTP paths with \"/\" as typed",
       header + "\r\n" +
           LineWith({{3, "\"Web\""}, {8, "\"WCTP:w.example:80:/wctp/send:0:::;WCTP:v.example:80:x:0:::\""}}) + "\r\n",
       {{2, "Web", "1234", 0xff, "WCTP:w.example:80:wctp(47)send:0:::;WCTP:v.example:80:x:0:::"}}},
      // The encoding is the whole file's: Windows-1252 whose bytes happen to form UTF-8 stays as written
      // when another line shows the file is not UTF-8.
      {"Windows-1252 that also reads as UTF-8, beside a letter that does not",
       header + "\r\n" + DeviceLine("\"M\xC3\xBCller Mojibake\"") + "\r\n" + DeviceLine("\"JOS\xC9\x92s Pager\"") +
           "\r\n" + DeviceLine("\"M\xFCller\"") + "\r\n",
       {{2, "M\xC3\xBCller Mojibake"}, {3, "JOS\xC9\x92s Pager"}, {4, "M\xFCller"}}},
  };
  for (const auto& c : cases) {
    const DeviceListCsvText list = ReadDeviceListCsv(c.file);
    // Holds for files with a byte-order mark too: left in place, the mark would keep the first
    // column's name from matching.
    EXPECT_TRUE(list.Layout.HasDnColumn && list.Layout.HasLegacyDnColumn) << c.label;
    EXPECT_EQ(list.Devices.size(), c.want.size()) << c.label;
    // The count check above does not stop the test, so the loop ends at the shorter list and
    // cannot read past either one.
    for (size_t i = 0; i < std::min(c.want.size(), list.Devices.size()); ++i) {
      const DeviceCsvLine& got = list.Devices[i];
      const Want& want = c.want[i];
      EXPECT_EQ(got.LineNumber, want.line) << c.label;
      if (!got.Error.empty()) {
        EXPECT_EQ(got.Error, want.nameOrError) << c.label;
        // A refused line must not hand over half of its values along with the error.
        EXPECT_EQ(got.Row, DeviceCsvRow{}) << c.label;
        continue;
      }
      EXPECT_EQ(got.Row.DisplayName, want.nameOrError) << c.label;
      EXPECT_EQ(got.Row.Pins, want.pin) << c.label;
      // The row already has the record's form of the access list: "/wctp/send" typed in the file
      // is "wctp(47)send" here, without the leading "/".
      EXPECT_EQ(got.Row.AccessList, want.accessList) << c.label;
      // The row keeps the mask as text, so it goes through the import to be compared as a number:
      // "30000", which a spreadsheet made of 3e4, is 0x30000.
      EXPECT_EQ(ImportDeviceCsvRow(got.Row).Record.WeekdayHours, want.mask) << c.label;
    }
  }
}

// A CR goes only when it stands before an LF or at the very end; "a\rb" stays one line, so files
// with bare CR line ends need more than this function. A final line end adds no empty line, while
// a blank line in the middle is kept, which keeps line numbers right.
TEST(DeviceListCsv, SplitLinesAcceptsLfAndCrLf) {
  struct {
    const char* text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"", {}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r", {"a"}},
      {"a\rb\n", {"a\rb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCsvLines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace csv
