/*
 * Pins the conversions between Windows-1252, UTF-8 and UTF-16 in both directions. Every byte but
 * NUL has to survive the round trip, while input with no counterpart, or that is malformed,
 * becomes a question mark instead of failing the call.
 */
#include "platform/base/cp1252.h"

#include <gtest/gtest.h>

namespace qvnx::base {
namespace {

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string utf8 = AnsiToUtf8(all);
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
  const std::u16string wide = Utf8ToUtf16(utf8);
  EXPECT_EQ(wide.size(), all.size()) << "one UTF-16 unit per Windows-1252 byte";
  // The string starts at byte 1, so byte c stands at index c - 1.
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC') << "0x80 is the euro sign";
  EXPECT_EQ(Utf8ToAnsi(Utf16ToUtf8(wide)), all);
  // The literal is split because the hexadecimal escape would otherwise take the b as one more
  // digit.
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800" u"b"), "a?b") << "a lone surrogate";
}

TEST(Cp1252, KnownCharacters) {
  struct Case {
    std::string ansi, utf8;
  } cases[] = {
      {"abc", "abc"},
      {"\x80", "\xE2\x82\xAC"},          // euro sign
      {"\xE9", "\xC3\xA9"},              // e acute
      {"\x9C", "\xC5\x93"},              // oe ligature
      {"\x81", "\xC2\x81"},              // undefined byte keeps its value as a C1 control
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
  }
}

TEST(Cp1252, UnmappableAndBrokenUtf8BecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8\xAD" "b"), "a?b");   // CJK character
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");                  // truncated sequence
  // The two bad bytes give one question mark together, not one each.
  EXPECT_EQ(Utf8ToAnsi("\xFF\x80z"), "?z");               // invalid lead, stray continuation
}

}  // namespace
}  // namespace qvnx::base
