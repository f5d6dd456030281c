/*
 * Checks the text and the 16-byte form of a GUID against one sample, in both directions, together
 * with the input that each reader refuses.
 */
#include "platform/base/guid.h"

#include <gtest/gtest.h>

namespace {

using qvnx::base::GuidBytes;
using qvnx::base::GuidFromBytes;
using qvnx::base::GuidToString;
using qvnx::base::ParseGuid;

constexpr GUID kSample = {0xEFAD29F9, 0xD238, 0x4D17, {0xB3, 0xE5, 0xE4, 0x17, 0x12, 0xEC, 0x1B, 0x69}};

TEST(Guid, TextRoundTripAndRefusals) {
  EXPECT_EQ(GuidToString(kSample), "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69}");
  GUID g{};
  ASSERT_TRUE(ParseGuid("{efad29f9-d238-4d17-b3e5-e41712ec1b69}", g));
  EXPECT_EQ(g, kSample);
  // In order: empty, no braces, one digit short, a letter that is no hexadecimal digit, and a plus
  // sign where the first dash belongs.
  for (const char* bad : {"", "EFAD29F9-D238-4D17-B3E5-E41712EC1B69", "{EFAD29F9-D238-4D17-B3E5-E41712EC1B6}",
                          "{EFAD29F9-D238-4D17-B3E5-E41712EC1B6G}", "{EFAD29F9+D238-4D17-B3E5-E41712EC1B69}"}) {
    GUID out = kSample;
    EXPECT_FALSE(ParseGuid(bad, out)) << bad;
    EXPECT_EQ(out, kSample) << bad;
  }
}

TEST(Guid, MemoryLayoutIsLittleEndianFields) {
  const std::string b = GuidBytes(kSample);
  ASSERT_EQ(b.size(), 16u);
  // Data1 is 0xEFAD29F9, so F9 comes first and EF fourth; Data2, 0xD238, starts with 38; Data4
  // keeps its written order from byte 8 on.
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0xF9);
  EXPECT_EQ(static_cast<uint8_t>(b[3]), 0xEF);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 0x38);
  EXPECT_EQ(static_cast<uint8_t>(b[8]), 0xB3);
  GUID g{};
  ASSERT_TRUE(GuidFromBytes(b, g));
  EXPECT_EQ(g, kSample);
  EXPECT_FALSE(GuidFromBytes(b.substr(0, 15), g));
}

}  // namespace
