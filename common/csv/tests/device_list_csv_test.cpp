#include "common/csv/device_list_csv.h"

#include <gtest/gtest.h>

#include "common/csv/device_csv_import.h"

namespace csv {
namespace {

constexpr const char* kGoldenHeader =
    "DistinguishedName,LegacyDN,Display Name,Alias,Type,2-Way,Service,Access List,PIN,Alternate PIN,"
    "Use Alternate PIN,Legacy Maximum Page Length,Features,Counter,Weekday Time Restrictions,"
    "Weekend Time Restrictions,RemindersEnable,RemindersFromDN";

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
  std::string importedReminders;
};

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
      {"two-way with alternate PINs holding \"/\", a legacy DN that begins with /cn=, a quote in the name",
       Contact("Ann \"Big\" Lee", "ann", "/cn=Recipients/cn=ann", std::string("1"),
               "QVNXRD:P12~~~~/SNPP:snpp.example:444:0:0:::160/12///////Alphanumeric/Two Way Co/15/0/fff/0/1/1/555/666"),
       "\"CN=Users,DC=quorvane,DC=test\",\"/cn=Recipients/cn=ann\",\"Ann \"Big\" Lee\",\"ann\",Alphanumeric,Yes,"
       "\"Two Way Co\",\"SNPP:snpp.example:444:0:0:::160\",P12~~~~,555/666,Yes,,15,12,fff,0,N,\"\"\r\n",
       "0,"},
  };
}

TEST(DeviceListCsv, HeaderIsTheGoldenLine) {
  EXPECT_EQ(DeviceListCsvHeader(), kGoldenHeader);
  EXPECT_EQ(DeviceListCsvHeaderLine(), std::string(kGoldenHeader) + "\r\n");
  DeviceListCsvLayout layout = ReadDeviceListCsvHeader(DeviceListCsvHeader());
  EXPECT_TRUE(layout.HasDnColumn);
  EXPECT_TRUE(layout.HasLegacyDnColumn);
}

TEST(DeviceListCsv, DevicesAreWrittenAsGoldenLinesAndReadBackByTheImport) {
  const DeviceListCsvLayout layout = ReadDeviceListCsvHeader(kGoldenHeader);
  for (const DeviceCase& c : DeviceCases()) {
    DeviceCsvRow row = DeviceCsvRowOf(c.contact);
    std::string line = FormatDeviceCsvLine(row);
    EXPECT_EQ(line, c.line) << c.label;

    std::vector<std::string> lines = SplitCsvLines(DeviceListCsvHeaderLine() + line);
    ASSERT_EQ(lines.size(), 2u) << c.label;
    DeviceCsvRow back = ReadDeviceCsvLine(lines[1], layout);
    EXPECT_EQ(back.Container, row.Container) << c.label;
    EXPECT_EQ(back.LegacyDn, row.LegacyDn) << c.label;
    EXPECT_EQ(back.DisplayName, row.DisplayName) << c.label;
    EXPECT_EQ(back.RemindersEnable, row.RemindersEnable) << c.label;
    // The last quoted column keeps its quotes; the import trims them.
    EXPECT_EQ(back.RemindersFromDn, "\"" + row.RemindersFromDn + "\"") << c.label;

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
    EXPECT_EQ(got.LegacyComm + got.LegacyText + got.DtmfPauseAfterDial + got.DtmfPauseAfterPin +
                  got.DtmfSeparator + got.MaxPages,
              "")
        << c.label;
    EXPECT_EQ(imported.ReminderSettings, c.importedReminders) << c.label;
  }
}

TEST(DeviceListCsv, ColumnRules) {
  struct {
    const char* legacy;
    const char* cut;
  } const legacy[] = {
      {"/o=Org/ou=Site/cn=Recipients/cn=pager1", "/o=Org/ou=Site"},
      {"/cn=Recipients/cn=x", "/cn=Recipients/cn=x"},
      {"/o=Org/ou=Site/CN=Recipients", "/o=Org/ou=Site/CN=Recipients"},  // case-sensitive
      {"", ""},
  };
  for (const auto& c : legacy) EXPECT_EQ(CutLegacyDn(c.legacy), c.cut) << c.legacy;

  struct {
    const char* value;
    const char* enable;
    const char* fromDn;
  } const reminders[] = {
      {"1,CN=Ann,OU=Staff", "Y", "CN=Ann,OU=Staff"},
      {"0,CN=Ann", "N", "CN=Ann"},
      {"0,", "N", ""},
      // Read as the reminder scan reads them: the text before the first "," is the flag, a value
      // without "," is no setting and counts as "0,".
      {"1", "N", ""},
      {"0;CN=Ann", "N", ""},
      {"", "N", ""},
      {"00,CN=Ann", "Y", "CN=Ann"},
      {"yes,CN=Ann", "Y", "CN=Ann"},
  };
  for (const auto& c : reminders) {
    EXPECT_EQ(RemindersEnableColumn(c.value), c.enable) << c.value;
    EXPECT_EQ(RemindersFromDnColumn(c.value), c.fromDn) << c.value;
  }
}

TEST(DeviceListCsv, LineBreaksInsideAValueDoNotSplitTheDevice) {
  DeviceCsvRow row;
  row.DisplayName = "Two\r\nLines";
  row.Pins = "12\n34";
  std::string line = FormatDeviceCsvLine(row);
  EXPECT_EQ(line, "\"\",\"\",\"TwoLines\",\"\",,,\"\",\"\",1234,,,,,,,,,\"\"\r\n");
  EXPECT_EQ(SplitCsvLines(line).size(), 1u);
}

TEST(DeviceListCsv, ReadCsvFieldTakesFieldsOffTheFront) {
  struct {
    const char* line;
    const char* field;
    const char* rest;
  } const cases[] = {
      {"plain,rest", "plain", "rest"},
      {"last", "last", ""},
      {"", "", ""},
      {",x", "", "x"},
      {"\"a,b\",c", "a,b", "c"},
      {"\"\",x", "", "x"},
      {"\"open", "\"open", ""},
      {"\"quoted last\"", "\"quoted last\"", ""},
      {"\",x", "\",x", ""},
      {"\"say \"\"hi\"\"\",n", "say \"\"hi\"\"", "n"},
      {" blank ,x", " blank ", "x"},
      {"a\"b,c", "a\"b", "c"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    std::string field = "stale";
    ReadCsvField(line, field);
    EXPECT_EQ(field, c.field) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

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

TEST(DeviceListCsv, LinesWithoutLeadingOrTrailingColumns) {
  const DeviceListCsvLayout none = ReadDeviceListCsvHeader("Display Name,Alias");
  const DeviceListCsvLayout dnOnly = ReadDeviceListCsvHeader("DistinguishedName,Display Name");
  const std::string sixteen = "\"Pager\",\"p1\",n,y,\"Svc\",\"SNPP:h\",123,,no,80,Yes,4,FF,0";
  struct {
    const char* label;
    DeviceListCsvLayout layout;
    std::string line;
    const char* container;
    bool hasEnable, hasFromDn;
    const char* reminders;
  } const cases[] = {
      {"no leading columns, ends after column 16", none, sixteen, "", false, false, "0,"},
      {"container column only", dnOnly, "\"OU=x,DC=y\"," + sixteen, "OU=x,DC=y", false, false, "0,"},
      {"ends after column 17", none, sixteen + ",Y", "", true, false, "0,"},
      {"both reminder columns", none, sixteen + ",y,\"\"CN=Ann\"\"", "", true, true, "1,CN=Ann"},
      {"reminders off with a user", none, sixteen + ",N,CN=Ann", "", true, true, "0,CN=Ann"},
  };
  for (const auto& c : cases) {
    DeviceCsvRow row = ReadDeviceCsvLine(c.line, c.layout);
    EXPECT_EQ(row.Container, c.container) << c.label;
    EXPECT_EQ(row.LegacyDn, "") << c.label;
    EXPECT_EQ(row.DisplayName, "Pager") << c.label;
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
  }
}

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

TEST(DeviceListCsv, StrayQuotesShiftColumnsButNeverBreakTheReader) {
  const DeviceListCsvLayout layout = ReadDeviceListCsvHeader(kGoldenHeader);
  // A display name holding a quote followed by a comma: the rest of the line shifts one column.
  DeviceCsvContact c = Contact("Ann \",x", "ann", "", std::nullopt,
                               "QVNXRD:1/TAP:1/0///////Alphanumeric/S/0//ffffff/ffffff/0/0/");
  DeviceCsvRow row = ReadDeviceCsvLine(SplitCsvLines(FormatDeviceCsvLine(DeviceCsvRowOf(c)))[0], layout);
  EXPECT_EQ(row.DisplayName, "Ann ");
  EXPECT_EQ(row.Alias, "x\"");
  EXPECT_EQ(row.Type, "ann");

  // Lines made of quotes and commas only: every column is a piece of the line, and the import still
  // gives a device.
  const std::vector<std::string> odd = {"\"", "\"\"", "\",\",\",", ",,,,,,,,,,,,,,,,,,,,,,,", "\"a\"b\"c",
                                        "\"\"\"\",", "x,\"y", std::string(500, '"')};
  for (const std::string& line : odd) {
    DeviceCsvRow r = ReadDeviceCsvLine(line, layout);
    EXPECT_LE(r.Container.size() + r.DisplayName.size() + r.RemindersFromDn.size(), line.size()) << line;
    EXPECT_FALSE(ImportDeviceCsvRow(r).Record.Type.empty()) << line;
  }
}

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
