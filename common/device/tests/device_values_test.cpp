/*
 * Checks the hour masks that say in which hours a device may be paged: bit 0 stands for hour 0 and
 * bit 23 for hour 23. Text is parsed as hex, tested hour by hour, and written back in one normal
 * form.
 */
#include "common/device/device_values.h"

#include <gtest/gtest.h>

#include "common/device/device_record.h"

namespace device {
namespace {

TEST(HourMask, BitNAllowsHourN) {
  struct Case {
    const char* text;
    std::vector<int> allowed;  // hours 0-23 that the mask allows
  } cases[] = {
      {"fffff", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"ff00", {8, 9, 10, 11, 12, 13, 14, 15}},
      {"FFFFFE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {"800001", {0, 23}},
      {"0", {}},
      {"", {}},
      {"xyz", {}},
  };
  for (const Case& c : cases) {
    uint32_t mask = ParseHourMask(c.text);
    std::vector<int> got;
    for (int h = 0; h < 24; ++h)
      if (HourAllowed(mask, h)) got.push_back(h);
    EXPECT_EQ(got, c.allowed) << c.text;
  }
  // With all 32 bits set, a plain bit test would allow hour 24, so these show that hours outside 0
  // to 23 are refused first.
  EXPECT_FALSE(HourAllowed(0xFFFFFFFF, 24));
  EXPECT_FALSE(HourAllowed(0xFFFFFFFF, -1));
  EXPECT_FALSE(HourAllowed(0xFFFFFFFF, 99));
}

TEST(HourMask, WrittenInLowercaseWithoutLeadingZeros) {
  EXPECT_EQ(FormatHourMask(kAllHours), "ffffff");
  EXPECT_EQ(FormatHourMask(0), "0");
  EXPECT_EQ(FormatHourMask(0x00ff00), "ff00");
  DeviceRecord rec;
  // The 13 slashes put the masks in fields 14 and 15. A parse and rebuild changes their spelling
  // but not their value: 00ABC becomes abc.
  ASSERT_TRUE(ParseDeviceRecord("QVNXRD:" + std::string(13, '/') + "FFFFF/00ABC/0/0/", rec));
  std::string text = BuildDeviceRecord(rec);
  EXPECT_NE(text.find("/fffff/abc/"), std::string::npos) << text;
}

}  // namespace
}  // namespace device
