/*
 * Checks the path from a CSV line to a filled record, the numbering of records and the limits of
 * the encoding. Convert builds a line, reads it with the real CSV reader and fills a record that
 * starts with its defaults. An expected value that the line does not supply, such as 9999 messages
 * or the baud rate "<default>", is therefore the default of LegacyPagerRecord.
 */
#include <gtest/gtest.h>

#include "QVNXImpExp/legacy_pager_record.h"
#include "QVNXImpExp/pagers_conversion.h"

namespace {

// A line of a list without the two leading columns: display name, alias, type, 2-way, service,
// access list, PIN, alternate PIN, use alternate PIN, page length, features, counter, masks.
LegacyPagerRecord Convert(const std::string& type, const std::string& accessList, const std::string& pins,
                          const std::string& pageLength = "120", const std::string& counter = "7",
                          const std::string& features = "1") {
  // The access list has to be quoted, since port settings such as "1200,7,E,1" contain commas that
  // would otherwise split the column.
  std::string line = "\"Dev\",\"dev\"," + type + ",No,\"Svc\",\"" + accessList + "\"," + pins + ",,No," + pageLength +
                     "," + features + "," + counter + ",ffffff,ffffff";
  LegacyPagerRecord record;
  FillLegacyPagerRecord(csv::ReadDeviceCsvLine(line, {}), record);
  return record;
}

TEST(FillLegacyPagerRecord, FirstAccessEntryGivesTheAccessFields) {
  struct Case {
    // Names the row in a failure message.
    const char* label;
    std::string accessList;
    int16_t messages;
    std::string address, baud, password;
    int16_t maxLength;
    std::string pauseDial, pausePin, separator;
  };
  const Case cases[] = {
      {"complete TAP", "TAP:5551212:1200,7,E,1:pw:5:80", 5, "5551212", "1200,7,E,1", "pw", 80, "8", "2", "*"},
      {"TAP without length keeps the row's", "TAP:5551212:2400:pw:5:", 5, "5551212", "2400", "pw", 120, "8", "2", "*"},
      {"TAP without messages gives 0", "TAP:5551212:2400:pw::80", 0, "5551212", "2400", "pw", 80, "8", "2", "*"},
      {"SNPP", "SNPP:snpp.example:444:1:3:user:pw:160", 3, "SNPP:snpp.example:444", "<default>", "", 160, "8", "2",
       "*"},
      {"WCTP", "WCTP:wctp.example:443:wctp:1:id:code:", 0, "WCTP:wctp.example:443:wctp", "<default>", "", 120, "8",
       "2", "*"},
      {"WCTP path as typed", "WCTP:w2.example:80:x(47)y:0:::", 0, "WCTP:w2.example:80:x/y", "<default>", "", 120,
       "8", "2", "*"},
      {"DTMF", "DTMF:5553434:9:3:#", 9999, "5553434", "<default>", "", 120, "9", "3", "#"},
      {"DTMF number without ':' after it", "DTMF:5553434", 9999, "", "<default>", "", 120, "8", "2", "*"},
      {"only the first entry counts", "SMPP:h:1:id:pw:::160;TAP:5551212:1200::5:80", 9999, "", "<default>", "", 120,
       "8", "2", "*"},
      {"the prefix test is case-sensitive", "tap:5551212:1200::5:80", 9999, "", "<default>", "", 120, "8", "2", "*"},
      {"no entry", "", 9999, "", "<default>", "", 120, "8", "2", "*"},
  };
  for (const Case& c : cases) {
    // The line's page length is 120 here, so a row that expects 120 shows that its entry gave no
    // length of its own.
    LegacyPagerRecord r = Convert("Alphanumeric", c.accessList, "1");
    EXPECT_EQ(r.MessagesPerConnection, c.messages) << c.label;
    EXPECT_EQ(r.Address, c.address) << c.label;
    EXPECT_EQ(r.BaudRate, c.baud) << c.label;
    EXPECT_EQ(r.Password, c.password) << c.label;
    EXPECT_EQ(r.MaxPageLength, c.maxLength) << c.label;
    EXPECT_EQ(r.DtmfPauseAfterDial, c.pauseDial) << c.label;
    EXPECT_EQ(r.DtmfPauseAfterPin, c.pausePin) << c.label;
    EXPECT_EQ(r.DtmfSeparator, c.separator) << c.label;
  }
}

TEST(FillLegacyPagerRecord, ColumnsOfTheLine) {
  LegacyPagerRecord r = Convert("Numeric", "", "P123~456~789", "120", "70000", "3");
  EXPECT_EQ(r.DisplayName, "Dev");
  EXPECT_EQ(r.ServiceName, "Svc");
  EXPECT_EQ(r.Pin, "P123");  // the first PIN, still scrambled
  EXPECT_EQ(r.Alphanumeric, "0");
  // The counter is cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(r.Counter, static_cast<int16_t>(70000 & 0xFFFF));
  // The features are 3, whose lowest bit is set.
  EXPECT_EQ(r.SendCounter, 1);
  EXPECT_EQ(Convert("", "", "1").Alphanumeric, "1");  // an empty type is alphanumeric
  EXPECT_EQ(Convert("numeric", "", "1").Alphanumeric, "0");
  // The record takes the lowest bit of a number, so the import has to turn "Yes" into an odd one
  // first.
  EXPECT_EQ(Convert("Alpha", "", "1", "120", "1", "Yes").SendCounter, 1);
  // In 2 the lowest bit is clear, although the number is not zero.
  EXPECT_EQ(Convert("Alpha", "", "1", "120", "1", "2").SendCounter, 0);
}

TEST(CQVDeviceList, IdsRunOutAfter32000) {
  CQVDeviceList list;
  for (int i = 1; i <= CQVDeviceList::kMaxId; ++i) {
    LegacyPagerRecord* r = list.NewRecord();
    // ASSERT ends the test here, before a null record is used on the next line.
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Id, i);
  }
  // The counter stands at 32001, so the search starts again at 1 and finds all 32000 ids taken.
  EXPECT_EQ(list.NewRecord(), nullptr);
  EXPECT_EQ(list.records().size(), static_cast<size_t>(CQVDeviceList::kMaxId));
  list.RemoveLast();  // the search wraps round to the one free id
  LegacyPagerRecord* again = list.NewRecord();
  ASSERT_NE(again, nullptr);
  // Starting from 1, the search reaches the free id 32000 on the last of its 32000 tries, so one
  // try fewer would miss it.
  EXPECT_EQ(again->Id, CQVDeviceList::kMaxId);
}

TEST(EncodePagersDat, EmptyListAndOversizedText) {
  CQVDeviceList list;
  // The format has no header and no count, so a list without records gives no bytes at all.
  EXPECT_EQ(EncodePagersDat(list), "");
  LegacyPagerRecord* r = list.NewRecord();
  EXPECT_TRUE(FitsLegacyPagerRecord(*r));
  // 65535 characters, one more than fits: the count with its zero byte would be 65536.
  r->DisplayName.assign(kMaxLegacyTextLength + 1, 'x');
  EXPECT_FALSE(FitsLegacyPagerRecord(*r));
}

}  // namespace
