/*
 * Checks the two outside forms of a GUID, braced text and 16 raw bytes, against one sample value.
 * A table drives the parser through accepted and refused texts, and the other tests write a value
 * and read it back, so both directions are held to fixed expectations as well as to each other.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace {

using qvnx::com::GuidBytes;
using qvnx::com::GuidFromBytes;
using qvnx::com::GuidToString;
using qvnx::com::ParseGuid;

constexpr GUID kSample = {0xEFAD29F9, 0xD238, 0x4D17, {0xB3, 0xE5, 0xE4, 0x17, 0x12, 0xEC, 0x1B, 0x69}};

struct ParseCase {
  const char* label;
  const char* text;
  bool valid;
};

// Several refused rows keep the valid length of 38 characters, so a length check alone would let
// them through: the padded row swaps the braces for digits, and the shifted row has groups of 7
// and 5 digits instead of 8 and 4. The sign and space rows cover what strtoul-style number parsing
// would accept.
const ParseCase kParseCases[] = {
    {"upper case", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69}", true},
    {"lower case", "{efad29f9-d238-4d17-b3e5-e41712ec1b69}", true},
    {"mixed case", "{EfAd29f9-D238-4d17-b3E5-E41712eC1B69}", true},
    {"empty", "", false},
    {"one digit short", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B6}", false},
    {"one digit long", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B690}", false},
    {"trailing space", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69} ", false},
    {"digit groups shifted", "{EFAD29F-9D238-4D17-B3E5-E41712EC1B69}", false},
    {"bad hex in Data1", "{EFAD29G9-D238-4D17-B3E5-E41712EC1B69}", false},
    {"bad hex in Data3", "{EFAD29F9-D238-4D1x-B3E5-E41712EC1B69}", false},
    {"bad hex in last byte", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B6G}", false},
    {"sign inside a field", "{EFAD29F9-+238-4D17-B3E5-E41712EC1B69}", false},
    {"space inside a field", "{EFAD29F9-D238-4D17-B3E5- 41712EC1B69}", false},
    {"dash replaced", "{EFAD29F9+D238-4D17-B3E5-E41712EC1B69}", false},
    {"braces missing", "EFAD29F9-D238-4D17-B3E5-E41712EC1B69", false},
    {"braces missing, padded to length", "0EFAD29F9-D238-4D17-B3E5-E41712EC1B690", false},
    {"opening brace missing", "EFAD29F9-D238-4D17-B3E5-E41712EC1B69}", false},
    {"closing brace missing", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69", false},
    {"other brackets", "(EFAD29F9-D238-4D17-B3E5-E41712EC1B69)", false},
};

TEST(Guid, ParseTable) {
  for (const ParseCase& c : kParseCases) {
    // Starts from a value other than the sample, so a write made for a refused text shows up.
    GUID out = GUID_NULL;
    EXPECT_EQ(ParseGuid(c.text, out), c.valid) << c.label;
    // A refused text leaves the target as it was.
    EXPECT_EQ(out, c.valid ? kSample : GUID_NULL) << c.label;
  }
}

TEST(Guid, WrittenUpperCaseAndReadBack) {
  EXPECT_EQ(GuidToString(kSample), "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69}");
  EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  // With every bit set, a byte or field widened as a signed number would print extra digits.
  constexpr GUID kHigh = {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  GUID g{};
  ASSERT_TRUE(ParseGuid(GuidToString(kHigh), g));
  EXPECT_EQ(g, kHigh);
}

TEST(Guid, LiteralIsReadWhenCompiled) {
  constexpr GUID kLiteral = qvnx::com::GuidLiteral("{EFAD29F9-D238-4D17-B3E5-E41712EC1B69}");
  static_assert(kLiteral == kSample);
  static_assert(!(kLiteral == GUID_NULL));
}

TEST(Guid, MemoryLayoutIsLittleEndianFields) {
  const std::string b = GuidBytes(kSample);
  ASSERT_EQ(b.size(), 16u);
  // Data1 0xEFAD29F9 lies in memory as F9 29 AD EF, Data2 starts at byte 4 and Data3 at byte 6,
  // both low byte first, while Data4 keeps its order from byte 8. The casts matter because a
  // signed char holding 0xF9 would compare as a negative number.
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0xF9);
  EXPECT_EQ(static_cast<uint8_t>(b[3]), 0xEF);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 0x38);
  EXPECT_EQ(static_cast<uint8_t>(b[6]), 0x17);
  EXPECT_EQ(static_cast<uint8_t>(b[8]), 0xB3);
  EXPECT_EQ(static_cast<uint8_t>(b[15]), 0x69);
  GUID g{};
  ASSERT_TRUE(GuidFromBytes(b, g));
  EXPECT_EQ(g, kSample);
  EXPECT_FALSE(GuidFromBytes(b.substr(0, 15), g));
}

}  // namespace
