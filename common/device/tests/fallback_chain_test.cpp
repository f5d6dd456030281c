#include "common/device/fallback_chain.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(NormaliseAccessEntry, FormsOfEntries) {
  struct Case {
    const char* entry;
    int alphanumeric;
    const char* want;
  } cases[] = {
      {"TAP:5551234567", 1, "TAP:91234567"},
      {"TAP:15551234567", 1, "TAP:91234567"},
      {"TAP:5551234567:300", 1, "TAP:95551234567:300"},   // the whole rest is the "number"
      {"TAP:COM2", 1, "TAP:COM2"},
      {"TAP:COM2:9600", 1, "TAP:COM2:9600"},
      {"TAP:", 1, "TAP:9"},
      {"DTMF:5551234567", 0, "DTMF:91234567"},
      {"DTMF:COM1:8:2:*", 0, "DTMF:COM1:8:2:*"},
      {"SNPP:host:444", 1, "SNPP:host:444"},
      {"SMPP:h~1:2000", 1, "SMPP:h~1:2000"},
      {"SMTP:%p@x", 0, "SMTP:%p@x"},
      {"WCTP:h:80:p", 1, "WCTP:h:80:p"},
      {"1-555-123-4567", 1, "TAP:91234567:300:pw:2"},
      {"555-1234", 1, "TAP:95551234:300:pw:2"},
      {"1-555-123-4567", 0, "DTMF:91234567:8:3:#"},
      {"COM3", 1, "TAP:COM3:300:pw:2"},
      {"COM3", 0, "TAP:COM3:300:pw:2"},
      // The protocol word is read without regard to case and without the blanks around it, and
      // written as the protocol writes it: never a number dialled from the entry's digits.
      {"snpp:host", 1, "SNPP:host"},
      {"dtmf:5551234:8:2:*", 0, "DTMF:95551234:8:2:*"},
      {" SMPP :h:2775:u:1234", 1, "SMPP:h:2775:u:1234"},
      {"\tTAP:5551234567", 1, "TAP:91234567"},
      // A direct line with fields is the TAP entry it stands for.
      {"COM1:9600:secret", 1, "TAP:COM1:9600:secret"},
      // An entry that names no protocol stays as it is (its address is refused, nothing is dialled).
      {"FOO:1:2:3", 1, "FOO:1:2:3"},
      {"S MPP:h:2775", 0, "S MPP:h:2775"},
  };
  for (const Case& c : cases) {
    DeviceCallFields call;
    call.Alphanumeric = c.alphanumeric;
    call.Password = "pw";
    call.MaxPagesPerCall = 2;
    call.DtmfPauseAfterDial = 8;
    call.DtmfPauseAfterPin = 3;
    call.DtmfSeparator = "#";
    NormaliseAccessEntry(call, c.entry, "9", "555");
    ASSERT_EQ(call.Chain.size(), 1u) << c.entry;
    EXPECT_EQ(call.Chain[0], c.want) << c.entry;
  }
}

TEST(NormaliseAccessEntry, BareNumberOfANewCall) {
  DeviceCallFields call;  // 300 baud, no password, no pages-per-call limit
  NormaliseAccessEntry(call, "1-555-123-4567", "9", "555");
  EXPECT_EQ(call.Chain, std::vector<std::string>{"TAP:91234567:300::0"});
}

TEST(NormaliseAccessEntry, TapEntriesNarrowPageLengthAndPagesPerCall) {
  struct Case {
    int32_t page_length, max_page_length, per_call;
    const char* entry;
    int32_t want_page_length, want_per_call;
  } cases[] = {
      {0, 0, 0, "TAP:1:300:p:0:80", 80, 0},
      {100, 0, 0, "TAP:1:300:p:0:80", 80, 0},
      {60, 0, 0, "TAP:1:300:p:0:80", 60, 0},
      {0, 50, 0, "TAP:1:300:p:0", 0, 0},       // a page length of 0 stays 0
      {100, 50, 0, "TAP:1:300:p:0", 50, 0},
      {40, 50, 0, "TAP:1:300:p:0:", 40, 0},    // an empty maximum is not given
      {0, 0, 0, "TAP:1:300:p:3", 0, 3},
      {0, 0, 2, "TAP:1:300:p:3", 0, 2},
      {0, 0, 5, "TAP:1:300:p:3", 0, 3},
      {0, 0, 5, "TAP:1:300:p:x", 0, 5},        // non-numeric reads as 0: no limit
      {100, 0, 5, "DTMF:1:2:3:4", 100, 5},     // DTMF entries are not read
      {100, 0, 5, "SNPP:h:444:0:1:u:p:20", 100, 5},
  };
  for (const Case& c : cases) {
    DeviceCallFields call;
    call.PageLength = c.page_length;
    call.MaxPageLength = c.max_page_length;
    call.MaxPagesPerCall = c.per_call;
    NormaliseAccessEntry(call, c.entry, "", "555");
    EXPECT_EQ(call.PageLength, c.want_page_length) << c.entry << " from " << c.page_length;
    EXPECT_EQ(call.MaxPagesPerCall, c.want_per_call) << c.entry << " from " << c.per_call;
  }
}

TEST(BuildFallbackChain, NormalisesEveryNonEmptyEntryInOrder) {
  DeviceCallFields call;
  call.AccessList = "TAP|5551234567|300;;SNPP:a;SMTP:b;";
  BuildFallbackChain(call, "9", "555");
  EXPECT_EQ(call.Chain, (std::vector<std::string>{"TAP:95551234567:300", "SNPP:a", "SMTP:b"}));
  EXPECT_EQ(call.AccessList, "TAP|5551234567|300;;SNPP:a;SMTP:b;") << "the access list itself is kept";

  DeviceCallFields empty;
  EXPECT_TRUE(BuildFallbackChain(empty, "9", "555"));
  EXPECT_TRUE(empty.Chain.empty());
}

TEST(BuildFallbackChain, RefusesAnAccessListLongerThanTheLimit) {
  auto list = [](size_t entries) {
    std::string text;
    for (size_t i = 0; i < entries; ++i) text += "SNPP:h" + std::to_string(i) + ";;";
    return text;
  };
  for (size_t entries : {kMaxAccessEntries, kMaxAccessEntries + 1, size_t{30000}}) {
    DeviceCallFields call;
    call.AccessList = list(entries);
    const bool fits = entries <= kMaxAccessEntries;  // empty pieces do not count
    EXPECT_EQ(BuildFallbackChain(call, "", ""), fits) << entries;
    EXPECT_EQ(call.Chain.size(), fits ? entries : 0u) << entries;
  }
}

}  // namespace
}  // namespace device
