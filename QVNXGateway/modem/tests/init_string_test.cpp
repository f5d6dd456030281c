/*
 * Checks CModemList::AdjustInitString, a static function from a configured string and a call speed
 * to text, so no pool entry or serial port is needed. Each test walks a table of cases: first what
 * is stripped and when nothing is rewritten, then each dialect's value at each tabled speed, then
 * which setting wins when a string holds several. Expected strings are written out instead of
 * computed, so a changed dialect value shows as a failed row.
 */
#include <gtest/gtest.h>

#include "QVNXGateway/modem/modem_list.h"

namespace {

// The "=" is taken off before "AT", so "=ATS0=0" loses both and returns before any rewriting. The
// marker accepts 300 although the speed table lacks it; at 57600 it stays in the string.
TEST(AdjustInitString, PrefixesAndLiterals) {
  const struct {
    const char* init;
    int32_t baud;
    const char* want;
  } cases[] = {
      {"=ATS0=0", 2400, "S0=0"},            // literal: no rewrite
      {"=AT&N1%BAUD1", 2400, "&N1%BAUD1"},  // literal: tokens stay
      {"AT&F&N1", 9600, "&F&N6"},
      {"ATZ%BAUD1", 4800, "Z4800"},
      {"AT", 2400, ""},
      {"A", 2400, "A"},
      {"at&N1", 2400, "at&N3"},  // "AT" is taken off only in capitals
      {"", 2400, ""},
      {"=", 2400, ""},
      {"&N1", 300, "&N1"},       // 300 and speeds outside the table leave the dialect alone
      {"&N1", 110, "&N1"},
      {"%BAUD1", 300, "300"},
      {"%BAUD1 %BAUD1", 28800, "28800 28800"},
      {"%BAUD1", 57600, "%BAUD1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CModemList::AdjustInitString(c.init, c.baud), c.want) << c.init << " at " << c.baud;
  }
}

// Each dialect's 300-speed setting rewritten for every speed it knows.
TEST(AdjustInitString, DialectsAtEverySpeed) {
  // Same order as kSpeeds, because the position selects the value: 9600 is at index 4, giving
  // "&N6" (4 + 2) and "S37=9".
  const int32_t speeds[] = {1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200, 21600, 24000, 26400, 28800};
  const struct {
    const char* at_300;
    std::vector<std::string> want;  // one per speed above
  } dialects[] = {
      {"&N1", {"&N2", "&N3", "&N4", "&N5", "&N6", "&N7", "&N8", "&N9", "&N10", "&N11", "&N12", "&N13", "&N14"}},
      {"S37=3",
       {"S37=5", "S37=6", "S37=7", "S37=8", "S37=9", "S37=10", "S37=11", "S37=26", "S37=12", "S37=33",
        "S37=29", "S37=34", "S37=15"}},
      {"+MS=64,0,300,300",
       {"+MS=69,0,1200,1200", "+MS=11,0,2400,2400", "+MS=11,0,4800,4800", "+MS=11,0,7200,7200",
        "+MS=11,0,9600,9600", "+MS=11,0,12000,12000", "+MS=11,0,14400,14400", "+MS=11,0,16800,16800",
        "+MS=11,0,19200,19200", "+MS=11,0,21600,21600", "+MS=11,0,24000,24000", "+MS=11,0,26400,26400",
        "+MS=11,0,28800,28800"}},
      {"+MS=B103,0,300,300,300,300",
       {"+MS=B212,0,1200,1200,1200,1200", "+MS=V34,0,2400,2400,2400,2400", "+MS=V34,0,4800,4800,4800,4800",
        "+MS=V34,0,7200,7200,7200,7200", "+MS=V34,0,9600,9600,9600,9600", "+MS=V34,0,12000,12000,12000,12000",
        "+MS=V34,0,14400,14400,14400,14400", "+MS=V34,0,16800,16800,16800,16800",
        "+MS=V34,0,19200,19200,19200,19200", "+MS=V34,0,21600,21600,21600,21600",
        "+MS=V34,0,24000,24000,24000,24000", "+MS=V34,0,26400,26400,26400,26400",
        "+MS=V34,0,28800,28800,28800,28800"}},
      {"+MS=B103,0,300,300",
       {"+MS=B212,0,1200,1200", "+MS=V34,0,2400,2400", "+MS=V34,0,4800,4800", "+MS=V34,0,7200,7200",
        "+MS=V34,0,9600,9600", "+MS=V34,0,12000,12000", "+MS=V34,0,14400,14400", "+MS=V34,0,16800,16800",
        "+MS=V34,0,19200,19200", "+MS=V34,0,21600,21600", "+MS=V34,0,24000,24000", "+MS=V34,0,26400,26400",
        "+MS=V34,0,28800,28800"}},
      {"+MS=103,0,300,300",
       {"+MS=212,0,1200,1200", "+MS=122,0,2400,2400", "+MS=32,0,4800,4800", "+MS=34,0,7200,7200",
        "+MS=34,0,9600,9600", "+MS=34,0,12000,12000", "+MS=34,0,14400,14400", "+MS=34,0,16800,16800",
        "+MS=34,0,19200,19200", "+MS=34,0,21600,21600", "+MS=34,0,24000,24000", "+MS=34,0,26400,26400",
        "+MS=34,0,28800,28800"}},
      {"%B300",
       {"%B1200", "%B2400", "%B4800", "%B7200", "%B9600", "%B12000", "%B14400", "%B16800", "%B19200", "%B21600",
        "%B24000", "%B26400", "%B28800"}},
      {"$MB300",
       {"$MB1200", "$MB2400", "$MB4800", "$MB7200", "$MB9600", "$MB12000", "$MB14400", "$MB16800", "$MB19200",
        "$MB21600", "$MB24000", "$MB26400", "$MB28800"}},
  };
  for (const auto& d : dialects) {
    // Must stop the test on a mismatch: a longer list would index past the end of speeds, and a
    // shorter one would leave speeds unchecked.
    ASSERT_EQ(d.want.size(), std::size(speeds)) << d.at_300;
    for (size_t i = 0; i < d.want.size(); ++i) {
      // The neighbours prove that only the setting changes. The "E" also ends the number; a digit
      // there would keep FindToken from matching.
      const std::string init = std::string("AT&F") + d.at_300 + "E0";
      EXPECT_EQ(CModemList::AdjustInitString(init, speeds[i]), "&F" + d.want[i] + "E0")
          << d.at_300 << " at " << speeds[i];
    }
  }
}

// Precedence follows the order of kDialects and of the tokens within a dialect, not the position
// in the string: "%B300&N1" has its "&N1" rewritten. The six-number form must be tried first,
// since the four-number token also matches its beginning and would leave
// "+MS=B212,0,1200,1200,300,300" at 1200.
TEST(AdjustInitString, WhichSettingIsRewritten) {
  const struct {
    const char* label;
    const char* init;
    int32_t baud;
    const char* want;
  } cases[] = {
      {"every occurrence", "&N1X&N1", 2400, "&N3X&N3"},
      {"S37=3 before S37=1", "S37=1S37=3", 1200, "S37=1S37=5"},
      {"S37=1 when no S37=3", "S37=1", 1200, "S37=5"},
      {"only the first dialect found", "%B300&N1", 2400, "%B300&N3"},
      {"six-number form before the four-number one", "+MS=B103,0,300,300,300,300", 1200,
       "+MS=B212,0,1200,1200,1200,1200"},
      {"a setting for another speed is no 300 token", "&N14", 2400, "&N14"},
      {"nor is S37=12", "S37=12", 2400, "S37=12"},
      {"dialect then speed marker", "&N1S99=%BAUD1", 9600, "&N6S99=9600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CModemList::AdjustInitString(c.init, c.baud), c.want) << c.label;
  }
}

}  // namespace
