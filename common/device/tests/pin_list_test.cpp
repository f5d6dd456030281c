/*
 * Checks PIN lists, which hold one PIN per protocol group parted by "~" or its coded form "(126)",
 * and the scrambling that hides their digits in stored text. PickPin and PinFieldForEntry together
 * choose the PIN for an access entry, and the edit functions turn a list into five boxes and back.
 * ScramblePins puts "P" in front and swaps digits by a table of ten rows; UnscramblePin reverses
 * this. Both directions need the same table, or the digits come back wrong.
 */
#include "common/device/pin_list.h"

#include <gtest/gtest.h>

namespace device {
namespace {

// The last field stands in for missing higher ones even when it is empty: "1~2" gives 2 for fields
// 3 to 5, but "1~2~" gives nothing there. An empty field in the middle is not filled from a
// neighbour. An unclosed "(126" is ordinary text.
TEST(PickPin, FieldByProtocolWithTheLastServingHigherOnes) {
  struct Case {
    const char* list;
    std::array<const char*, 5> want;  // fields 1 to 5
  } cases[] = {
      {"1234", {"1234", "1234", "1234", "1234", "1234"}},
      {"1~2~3~4~5", {"1", "2", "3", "4", "5"}},
      {"1~2", {"1", "2", "2", "2", "2"}},
      {"1~2~", {"1", "2", "", "", ""}},
      {"1~", {"1", "", "", "", ""}},
      {"~2", {"", "2", "2", "2", "2"}},
      {"1~~3", {"1", "", "3", "3", "3"}},
      {"1(126)2(126)3", {"1", "2", "3", "3", "3"}},
      {"1~2~3~4~5~6", {"1", "2", "3", "4", "5"}},
      {"1(126)2(126)3(126)4(126)5(126)6", {"1", "2", "3", "4", "5"}},
      {"", {"", "", "", "", ""}},
      {"~", {"", "", "", "", ""}},
      {"(126", {"(126", "(126", "(126", "(126", "(126"}},
  };
  for (const Case& c : cases)
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(PickPin(c.list, n), c.want[n - 1]) << c.list << " field " << n;
}

TEST(PinFieldForEntry, ProtocolOfTheWorker) {
  EXPECT_EQ(PinFieldForEntry("TAP:555"), kPinTapDtmf);
  EXPECT_EQ(PinFieldForEntry("DTMF:555"), kPinTapDtmf);
  EXPECT_EQ(PinFieldForEntry("SNPP:h"), kPinSnpp);
  EXPECT_EQ(PinFieldForEntry("WCTP:h"), kPinWctp);
  EXPECT_EQ(PinFieldForEntry("SMPP:h"), kPinSmpp);
  EXPECT_EQ(PinFieldForEntry("SMTP:x"), kPinSmtp);
  EXPECT_EQ(PinFieldForEntry("SNPP:"), kPinTapDtmf) << "a 5-character entry goes to the modem worker";
  EXPECT_EQ(PinFieldForEntry("5551234"), kPinTapDtmf);
}

TEST(PinList, TrailingMSkipsTheMessagePrefix) {
  EXPECT_TRUE(PinListSkipsPrefix("1234M"));
  EXPECT_TRUE(PinListSkipsPrefix("1~2~M"));
  EXPECT_FALSE(PinListSkipsPrefix("1234m"));
  EXPECT_FALSE(PinListSkipsPrefix("M1234"));
  EXPECT_FALSE(PinListSkipsPrefix(""));
}

// The fifth edit takes the rest of the list, so "5~6" stays together and no text is lost on
// joining. The flag of JoinPinEdits keeps the empty trailing fields. This changes who gets a PIN:
// "1234" serves all five fields through PickPin, whereas "1234~~~~" serves the first alone.
TEST(PinList, PageEditsSplitAndJoin) {
  using Edits = std::array<std::string, 5>;
  EXPECT_EQ(SplitPinEdits("1234~~~~"), (Edits{"1234", "", "", "", ""}));
  EXPECT_EQ(SplitPinEdits("1~2~3~4~5~6"), (Edits{"1", "2", "3", "4", "5~6"}));
  EXPECT_EQ(SplitPinEdits("1~2"), (Edits{"1", "2", "", "", ""}));
  EXPECT_EQ(SplitPinEdits(""), (Edits{"", "", "", "", ""}));
  Edits only_first{"1234", "", "", "", ""};
  EXPECT_EQ(JoinPinEdits(only_first, true), "1234~~~~");
  EXPECT_EQ(JoinPinEdits(only_first, false), "1234");
  EXPECT_EQ(SplitPinEdits(JoinPinEdits(only_first, true)), only_first);
}

TEST(PinScramble, RoundTripsEveryPosition) {
  const PinScrambleTable& table = CompiledPinScrambleTable();
  for (std::string plain : {"", "0123456789", "98765432109876543210~1", "12~34~~56M", "P12", "a1b2(c)3", "1~2~3~4~5"}) {
    std::string text = plain;
    ScramblePins(text, table);
    ASSERT_TRUE(IsScrambledPinList(text)) << plain;
    EXPECT_EQ(text.size(), plain.size() + 1) << plain;
    // Characters are compared one place further on in the scrambled text because of the leading
    // "P". Only digits may change; separators and letters must stay where they are.
    for (size_t i = 0; i < plain.size(); ++i) {
      bool digit = plain[i] >= '0' && plain[i] <= '9';
      if (digit) EXPECT_NE(text[i + 1], plain[i]) << plain << " position " << i << " (rows are derangements)";
      else EXPECT_EQ(text[i + 1], plain[i]) << plain << " position " << i;
    }
    UnscramblePin(text, table);
    EXPECT_EQ(text, plain);
  }
}

TEST(PinScramble, KnownValuesOfTheCompiledTable) {
  // Position i uses row i mod 10; these pin the table, which every program must share.
  std::string text = "00000000000";
  // The eleventh zero uses row 0 again and gives 9, the same as the first, which shows the wrap
  // after ten rows.
  ScramblePins(text, CompiledPinScrambleTable());
  EXPECT_EQ(text, "P98722443329");
  std::string scrambled = "P98722443329";
  UnscramblePin(scrambled, CompiledPinScrambleTable());
  EXPECT_EQ(scrambled, "00000000000");
}

// Without a capital "P" at the very start, digits are left alone and just the (126) codes become
// "~". A lowercase "p", or a "P" further on, is no mark.
TEST(UnscramblePin, PlainListsStayExceptTildeCodes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"1234", "1234"},
      {"12(126)34(126)", "12~34~"},
      {"", ""},
      {"p123", "p123"},
      {"(126)P", "~P"},
      {"P", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    UnscramblePin(text, CompiledPinScrambleTable());
    EXPECT_EQ(text, c.want) << c.in;
  }
}

// The mark is the sole sign of scrambling, so a plain PIN that starts with "P" loses it and has
// its digits swapped. As each row maps the digits one to one, scrambling the result restores
// "P123".
TEST(UnscramblePin, APlainListBeginningWithPIsTakenForScrambled) {
  std::string text = "P123";
  UnscramblePin(text, CompiledPinScrambleTable());
  EXPECT_EQ(text.size(), 3u);
  EXPECT_NE(text, "123");
  std::string again = text;
  ScramblePins(again, CompiledPinScrambleTable());
  EXPECT_EQ(again, "P123");
}

TEST(UnscramblePin, NonPermutationRowsLeaveUnmatchedDigits) {
  PinScrambleTable table{};
  // Unscrambling looks for the digit in the row and takes the first index that holds it. Here 5 is
  // found at index 0, and 1 is not found, so it is kept.
  for (auto& row : table) row.fill(5);  // every digit maps to 5: 5 reads back as 0, others stay
  std::string text = "P5551";
  UnscramblePin(text, table);
  EXPECT_EQ(text, "0001");
}

TEST(PinScrambleTable, SettingTextRoundTripsAndRejectsBadTables) {
  const PinScrambleTable& compiled = CompiledPinScrambleTable();
  ASSERT_TRUE(IsValidPinScrambleTable(compiled));
  std::string text = FormatPinScrambleTable(compiled);
  // Ten rows of ten digits and nine commas make 109 characters.
  EXPECT_EQ(text.size(), 109u);
  PinScrambleTable parsed{};
  ASSERT_TRUE(ParsePinScrambleTable(text, parsed));
  EXPECT_EQ(parsed, compiled);

  // Blanks after the commas are accepted. A row has to be a permutation of the ten digits, and one
  // that maps each digit to itself qualifies.
  std::string identity = "0123456789";
  for (int i = 1; i < 10; ++i) identity += ", 0123456789";
  ASSERT_TRUE(ParsePinScrambleTable(identity, parsed));
  EXPECT_EQ(parsed[9][7], 7);

  const char* bad[] = {
      "",
      "0123456789",                                        // one row
      "0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,"
      "0123456788",                                        // a repeated digit
      "0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,"
      "012345678",                                         // short row
      "0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,"
      "012345678x",
      "0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,"
      "0123456789,0123456789",                             // eleven rows
  };
  for (const char* b : bad) {
    // The output starts as the compiled table, so a partly parsed bad text would show up as a
    // difference.
    PinScrambleTable out = compiled;
    EXPECT_FALSE(ParsePinScrambleTable(b, out)) << b;
    EXPECT_EQ(out, compiled) << b;
  }
}

}  // namespace
}  // namespace device
