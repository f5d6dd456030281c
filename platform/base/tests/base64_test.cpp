/*
 * Checks that Base64 encoding and decoding undo each other for last groups with two, one or no
 * padding characters, and that a refused text leaves the caller's string as it was.
 */
#include "platform/base/base64.h"

#include <gtest/gtest.h>

namespace qvnx::base {
namespace {

TEST(Base64, EncodesAndDecodesEveryPaddingLength) {
  struct Case {
    // A std::string, because the last case starts with a NUL, where a char pointer would end.
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {std::string("\0\xff\xfe\x80", 4), "AP/+gA=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    std::string back = "kept";
    ASSERT_TRUE(Base64Decode(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
  std::string back;
  ASSERT_TRUE(Base64Decode(" Zm8=\r\n", back));
  EXPECT_EQ(back, "fo") << "blanks and line ends around the code are ignored";
}

TEST(Base64, RefusesBrokenTextAndKeepsTheOutput) {
  // Two texts without their padding, a character outside the alphabet, and a blank inside the
  // code, which is refused although blanks around it are not.
  for (const char* bad : {"Zg", "Zm9", "Zm9v!A==", "Z m9v"}) {
    std::string out = "kept";
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
    EXPECT_EQ(out, "kept") << bad;
  }
}

}  // namespace
}  // namespace qvnx::base
