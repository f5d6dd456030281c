/*
 * Pins the edge behaviour of the string helpers: comparing and searching without case, splitting,
 * 32-bit number parsing, formatting, hexadecimal and replacing. Most tests walk a table of inputs
 * and wanted results, and name the input when a check fails.
 */
#include "platform/base/strings.h"

#include <gtest/gtest.h>

namespace qvnx::base {
namespace {

TEST(Strings, CaseInsensitiveCompare) {
  EXPECT_EQ(CompareNoCase("RegServer", "regserver"), 0);
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  // When one text is the beginning of the other, the longer one is the greater.
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  EXPECT_TRUE(StartsWithNoCase("NOTSERV x", "notserv"));
  EXPECT_FALSE(StartsWithNoCase("NOT", "notserv"));
  EXPECT_EQ(FindNoCase("From x Sub:y", "sub:"), 7u);
  EXPECT_EQ(FindNoCase("abc", "d"), std::string_view::npos);
}

TEST(Strings, SplitKeepsEmptyFields) {
  // Three separators give four fields, the last one empty.
  EXPECT_EQ(Split("a//b/", '/'), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(Split("", '/'), (std::vector<std::string>{""}));
}

TEST(Strings, ThirtyTwoBitNumbers) {
  // `ul` and `end` are what StrToUL32 gives for the text, `l` what StrToL32 gives. "-2147483649"
  // shows how they differ: the unsigned reader negates modulo 2^32, 4294967296 - 2147483649 =
  // 2147483647, while the signed one stops at INT32_MIN. With base 0 the prefix decides, so "0x10"
  // is 16 and "010" is octal 8.
  struct Case {
    const char* text;
    int base;
    uint32_t ul;
    int32_t l;
    size_t end;
  } cases[] = {
      {"42", 10, 42, 42, 2},
      {"  -1", 10, 0xFFFFFFFFu, -1, 4},
      {"4294967295", 10, 0xFFFFFFFFu, INT32_MAX, 10},
      {"4294967296", 10, 0xFFFFFFFFu, INT32_MAX, 10},
      {"-2147483649", 10, 2147483647u, INT32_MIN, 11},
      {"ffffff", 16, 0xFFFFFF, 0xFFFFFF, 6},
      {"FFg1", 16, 0xFF, 0xFF, 2},
      {"0x10", 0, 16, 16, 4},
      {"010", 0, 8, 8, 3},
      {"abc", 10, 0, 0, 0},
      {"", 16, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // No case wants 99, so a call that left `end` unset would show, also where the answer is 0.
    size_t end = 99;
    EXPECT_EQ(StrToUL32(c.text, c.base, &end), c.ul) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
    EXPECT_EQ(StrToL32(c.text, c.base), c.l) << c.text;
  }
  EXPECT_EQ(AtoI32("12abc"), 12);
  EXPECT_EQ(AtoI32("x12"), 0);
  EXPECT_EQ(AtoI32("99999999999"), INT32_MAX);
}

TEST(Strings, FormatAndHex) {
  EXPECT_EQ(Format("%s=%d", "a", 5), "a=5");
  EXPECT_EQ(Format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
  EXPECT_EQ(HexLower(0xFFFFFF), "ffffff");
  EXPECT_EQ(HexLower(0), "0");
  EXPECT_EQ(HexLower(0x3779b1), "3779b1");
  EXPECT_EQ(HexLower(0xFFFFFFFF), "ffffffff");
}

TEST(Strings, HexBytesRoundTripAndRefuseBadDigits) {
  // The length is passed because the first byte is a NUL.
  const std::string bytes("\x00\x7f\x80\xff\x1a", 5);
  EXPECT_EQ(HexEncode(bytes), "007f80ff1a");
  EXPECT_EQ(HexEncode(bytes, /*upper=*/true), "007F80FF1A");
  std::string back = "kept";
  ASSERT_TRUE(HexDecode("007F80fF1a", back));
  EXPECT_EQ(back, bytes);
  // An odd count, one bad digit, two bad digits, a blank inside an even count, and a sign.
  for (const char* bad : {"0", "0g", "zz", "12 4", "-1"}) {
    std::string out = "kept";
    EXPECT_FALSE(HexDecode(bad, out)) << bad;
    EXPECT_EQ(out, "kept") << "a refused text leaves the output as it was: " << bad;
  }
}

TEST(Strings, ReplaceAllDoesNotSearchWhatItInserted) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* want;
  } cases[] = {
      {"a/b/c", "/", "(47)", "a(47)b(47)c"},
      {"%m%m", "%m", "%m%m", "%m%m%m%m"},
      {"aaa", "aa", "a", "aa"},
      {"text", "", "x", "text"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // In "aaa" the first two letters become "a" and the search goes on behind it, so the third
    // stays and the result is "aa". Searching inserted text again would never finish for "%m"
    // replaced by "%m%m".
    ReplaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.want) << c.text << " / " << c.from;
  }
}

}  // namespace
}  // namespace qvnx::base
