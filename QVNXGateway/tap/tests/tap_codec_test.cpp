/*
 * Compares the codec's output byte for byte, as plain string functions with no port, modem or
 * engine behind them. Page texts become framed blocks, while numbers and passwords are filtered
 * before they join a command. The block tests take their checksums from TapBlockChecksum itself,
 * so only the first test fixes the checksum's own value.
 */
#include "QVNXGateway/tap/tap_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TapCodec, ChecksumOfTheShortestPage) {
  // STX 1234 CR HI CR ETX sums to 0x17A.
  const std::string block = "\x02" "1234\rHI\r\x03";
  // Each hex digit goes out as 0x30 plus its value, so 0x17A gives "1", "7" and 0x3A, which is
  // ":".
  EXPECT_EQ(TapBlockChecksum(block), "17:");
  // Bytes above 0x7F count as negative values.
  EXPECT_EQ(TapBlockChecksum("\x02\xff\x03"), "004");
}

TEST(TapCodec, LongPageGoesOutInBlocksOf240) {
  const std::string text = std::string(240, 'a') + std::string(240, 'b') + std::string(120, 'c');
  const auto blocks = BuildTapBlocks("123456", text);
  ASSERT_EQ(blocks.size(), 3u);
  // Only the first block carries the PIN. US (0x1F) ends a block that has a successor, CR ETX ends
  // the last one.
  const std::string bodies[] = {"\x02" "123456\r" + std::string(240, 'a') + "\x1f",
                                "\x02" + std::string(240, 'b') + "\x1f",
                                "\x02" + std::string(120, 'c') + "\r\x03"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(blocks[i], bodies[i] + TapBlockChecksum(bodies[i]) + "\r") << "block " << i;
  }
  // Exactly 240 characters fit one block; an empty text is one block too.
  EXPECT_EQ(BuildTapBlocks("1", std::string(240, 'x')).size(), 1u);
  // The PIN and the empty text each keep their CR. The literal is split after \x02 because the hex
  // escape would otherwise take in the digit 1.
  const std::string empty = "\x02" "1\r\r\x03";
  EXPECT_EQ(BuildTapBlocks("1", ""), (std::vector<std::string>{empty + TapBlockChecksum(empty) + "\r"}));
}

TEST(TapCodec, OnlyDialCharactersReachTheModem) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"555-1234", "5551234"},
      {"9,w1 (800) 555-0100", "9,W18005550100"},
      {"*70p#t", "*70P#T"},
      {"5551234;ATH\r+++ATZ", "5551234TT"},  // ";", line ends and command letters never pass
      {"+1 800 FLOWERS", "1800W"},  // W is a dial modifier (wait for dial tone)
  };
  for (const auto& c : cases) EXPECT_EQ(KeepDialCharacters(c.in), c.want) << c.in;
  EXPECT_EQ(KeepLoginCharacters("PASS\r\x1b" "01\x7f"), "PASS01");
}

TEST(TapCodec, DtmfCommand) {
  const struct {
    const char* label;
    const char* mode;
    // Two units of pause make one comma: 8 gives four, 3 gives one.
    int32_t after_dial;
    const char* pin;
    int32_t after_pin;
    const char* want;
  } cases[] = {
      {"pauses and PIN", "DT", 8, "1234", 2, "ATDT5551234,,,,1234,5512#"},
      {"no pause after the PIN: the PIN is not dialled", "DT", 8, "1234", 0, "ATDT5551234,,,,5512#"},
      {"odd pauses round down", "DT", 3, "77", 5, "ATDT5551234,77,,5512#"},
      {"no PIN", "DT", 4, "", 6, "ATDT5551234,,5512#"},
      {"pulse dialling goes back to tones", "DP", 2, "1234", 2, "ATDP5551234,T1234,5512#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDtmfCommand("", c.mode, "5551234", c.after_dial, c.pin, c.after_pin, "5512#"), c.want) << c.label;
  }
  // The extra command goes between AT and the dial command.
  EXPECT_EQ(BuildDtmfCommand("M0", "DT", "5", 0, "", 0, "1"), "ATM0DT51");
}

}  // namespace
