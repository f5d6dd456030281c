/*
 * Checks how a DeviceRecord becomes one line of text and is read back: the tag "QVNXRD:", then 18
 * fields parted by 17 slashes, where the last field is the rest of the line. BuildDeviceRecord
 * writes that line and ParseDeviceRecord or DecodeDeviceRecord reads it into a record the caller
 * supplies, so what a failed read leaves in that record matters as much as the result.
 * RecordFieldHoldingSlash finds values that would break the layout, and the counter functions work
 * on field 3 in the text itself without a DeviceRecord.
 */
#include "common/device/device_record.h"

#include <gtest/gtest.h>

#include "common/device/pin_list.h"

namespace device {
namespace {

TEST(DeviceRecord, NewDeviceWithOnlyAPinIsSavedAsTheDefaultText) {
  DeviceRecord rec = NewDeviceRecord();
  rec.Pins = "5551234";
  EXPECT_EQ(BuildDeviceRecord(rec),
            "QVNXRD:5551234//1/300//0/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/");
}

// The values cover what the layout must carry: "~" in the PINs, ":" and ";" in the access list,
// and a slash in field 18. The path inside the WCTP entry has its slash coded as (47), the
// character's decimal code, because a bare one in field 2 would shift all later fields.
TEST(DeviceRecord, BuildThenParseGivesTheSameRecord) {
  DeviceRecord rec = NewDeviceRecord();
  rec.Pins = "P1234~~~~";
  rec.AccessList = "SNPP:h:444:0:0:u:p:160;WCTP:h:80:wctp(47)api:0:me:c:160";
  rec.Counter = "41";
  rec.Type = "Numeric";
  rec.Service = "Acme Paging";
  rec.Features = "15";
  rec.WeekdayHours = 0xfffff;
  rec.WeekendHours = 0;
  rec.TwoWay = true;
  rec.UseAlternatePins = true;
  rec.AlternatePins = "9/8~7";  // field 18 may hold "/"
  std::string text = BuildDeviceRecord(rec);
  EXPECT_EQ(text,
            "QVNXRD:P1234~~~~/SNPP:h:444:0:0:u:p:160;WCTP:h:80:wctp(47)api:0:me:c:160/41/300//0/8/2/*/Numeric/"
            "Acme Paging/15/0/fffff/0/1/1/9/8~7");
  DeviceRecord back;
  ASSERT_TRUE(ParseDeviceRecord(text, back));
  EXPECT_EQ(back, rec);
  EXPECT_EQ(RecordFieldHoldingSlash(rec), 0);
}

// Flags go by their first character: "10" and "1x" are true, while " 1" is false because it starts
// with a blank. Masks are hex in either case with an optional 0x, so "zz" gives 0. The nine digits
// 123456789 do not fit 32 bits and give 0xFFFFFFFF. None of these oddities makes the parse fail.
TEST(DeviceRecord, ParseReadsFieldsAsTheFormatSays) {
  struct Case {
    const char* label;
    std::string text;
    bool ok;
    uint32_t weekday, weekend;
    bool two_way, use_alternate;
    const char* features;
    const char* field18;
  } cases[] = {
      {"17 empty fields", "QVNXRD:" + std::string(17, '/'), true, 0, 0, false, false, "", ""},
      {"field 18 keeps its slashes", "QVNXRD:" + std::string(17, '/') + "x/y", true, 0, 0, false, false, "", "x/y"},
      {"flags look at the first character", "QVNXRD:///////////16abc/0/ffffff/FFFFFF/10/ 1/z", true, 0xffffff,
       0xffffff, true, false, "16abc", "z"},
      {"masks read up to a non-hex character", "QVNXRD://///////////fffff/zz/1x/0/", true, 0xfffff, 0, true, false,
       "", ""},
      {"oversized mask saturates", "QVNXRD://///////////123456789/0x10/0/1/", true, 0xFFFFFFFF, 0x10, false, true,
       "", ""},
  };
  for (const Case& c : cases) {
    DeviceRecord rec;
    EXPECT_EQ(ParseDeviceRecord(c.text, rec), c.ok) << c.label;
    EXPECT_EQ(rec.WeekdayHours, c.weekday) << c.label;
    EXPECT_EQ(rec.WeekendHours, c.weekend) << c.label;
    EXPECT_EQ(rec.TwoWay, c.two_way) << c.label;
    EXPECT_EQ(rec.UseAlternatePins, c.use_alternate) << c.label;
    EXPECT_EQ(rec.Features, c.features) << c.label;
    EXPECT_EQ(rec.AlternatePins, c.field18) << c.label;
  }
}

TEST(DeviceRecord, IncompleteOrUntaggedRecords) {
  DeviceRecord before = NewDeviceRecord();
  // Fields 17 and 18 get values that differ from those of a new record, so the later checks can
  // tell "kept" from "reset to the default".
  before.UseAlternatePins = true;
  before.AlternatePins = "old";

  DeviceRecord rec = before;
  EXPECT_FALSE(ParseDeviceRecord("qvnxrd:" + std::string(17, '/'), rec)) << "the tag is exact";
  EXPECT_EQ(rec, before);
  EXPECT_FALSE(ParseDeviceRecord("QVNXRD", rec));
  EXPECT_EQ(rec, before);
  EXPECT_EQ(DecodeDeviceRecord("", rec), 0);

  // Only 16 separators: fields 1 to 16 are read, 17 and 18 keep their values.
  const std::string sixteen = "QVNXRD:p/a/7/" + std::string(11, '/') + "ff/1/rest";
  rec = before;
  EXPECT_FALSE(ParseDeviceRecord(sixteen, rec));
  EXPECT_EQ(rec.Pins, "p");
  EXPECT_EQ(rec.Counter, "7");
  EXPECT_EQ(rec.LegacyComm, "") << "read fields replace the earlier values";
  EXPECT_EQ(rec.WeekendHours, 0xffu);
  EXPECT_TRUE(rec.TwoWay);
  EXPECT_TRUE(rec.UseAlternatePins);
  EXPECT_EQ(rec.AlternatePins, "old");
  EXPECT_EQ(DecodeDeviceRecord(sixteen, rec), 0);
  // One more separator completes the record: field 17 is now the ended "0", and "rest" moves into
  // field 18, which needs no slash after it.
  EXPECT_EQ(DecodeDeviceRecord("QVNXRD:p/a/7/" + std::string(11, '/') + "ff/1/0/rest", rec), 1);
  EXPECT_EQ(rec.AlternatePins, "rest");
}

TEST(DeviceRecord, FeaturesValueReadsTheLeadingNumber) {
  DeviceRecord rec;
  for (auto [text, want] : {std::pair{"16", 16}, {"15x", 15}, {"", 0}, {"x1", 0}, {" 3", 3}}) {
    rec.Features = text;
    EXPECT_EQ(FeaturesValue(rec), want) << text;
  }
}

// The result is the number of the lowest field with a slash, or 0 for none. The separator still
// holds "/" when the access list gets one too, so the answer moves from 9 to 2.
TEST(DeviceRecord, SlashesInFieldsOneToSeventeenAreFound) {
  DeviceRecord rec = NewDeviceRecord();
  rec.AlternatePins = "a/b";
  EXPECT_EQ(RecordFieldHoldingSlash(rec), 0) << "field 18 may hold \"/\"";
  rec.DtmfSeparator = "/";
  EXPECT_EQ(RecordFieldHoldingSlash(rec), 9);
  rec.AccessList = "WCTP:h:80:/api";
  EXPECT_EQ(RecordFieldHoldingSlash(rec), 2);
}

// A leading "P" marks scrambled PINs; the alternate list here is plain and just has its (126)
// codes turned back into "~". The call returns true when Pins carried the mark, even if nothing
// follows it, and false for the plain "777", which stays as it was.
TEST(DeviceRecord, PagePinReadingUnscramblesBothLists) {
  const PinScrambleTable& table = CompiledPinScrambleTable();
  DeviceRecord rec;
  rec.Pins = "12~34";
  ScramblePins(rec.Pins, table);
  rec.AlternatePins = "5(126)6";
  EXPECT_TRUE(UnscrambleRecordPins(rec, table));
  EXPECT_EQ(rec.Pins, "12~34");
  EXPECT_EQ(rec.AlternatePins, "5~6");

  rec.Pins = "P";  // "Encrypt PINs" with an empty PIN edit
  EXPECT_TRUE(UnscrambleRecordPins(rec, table));
  EXPECT_EQ(rec.Pins, "");
  rec.Pins = "777";
  EXPECT_FALSE(UnscrambleRecordPins(rec, table));
  EXPECT_EQ(rec.Pins, "777");
}

// Field 3 must be ended by a slash, so "QVNXRD:p/a/7" is refused, but the record need not be
// complete after that. A non-numeric counter such as "abc" reads as 0 and can still be replaced.
// The new number may differ in length from the old one, and the text around it is kept.
TEST(DeviceRecordCounter, ReadsAndReplacesFieldThree) {
  struct Case {
    const char* record;
    int ok;
    int32_t counter;
    int32_t new_counter;
    const char* rewritten;
  } cases[] = {
      {"QVNXRD:p/a/7/x", 1, 7, 8, "QVNXRD:p/a/8/x"},
      {"QVNXRD:p/a/7/", 1, 7, -1, "QVNXRD:p/a/-1/"},
      {"QVNXRD://abc//y/z", 1, 0, 12, "QVNXRD://12//y/z"},
      {"QVNXRD:p/a/7", 0, -5, 8, "QVNXRD:p/a/7"},
      {"QVNXRD:p", 0, -5, 8, "QVNXRD:p"},
      {"QVNXRX:p/a/7/x", 0, -5, 8, "QVNXRX:p/a/7/x"},
  };
  for (const Case& c : cases) {
    // No record in the table holds -5, so finding it afterwards shows that a refused read leaves
    // the caller's variable alone.
    int32_t counter = -5;
    EXPECT_EQ(GetDeviceRecordCounter(c.record, counter), c.ok) << c.record;
    EXPECT_EQ(counter, c.counter) << c.record;
    std::string text = c.record;
    EXPECT_EQ(SetDeviceRecordCounter(text, c.new_counter), c.ok) << c.record;
    EXPECT_EQ(text, c.rewritten) << c.record;
  }
}

}  // namespace
}  // namespace device
