/*
 * Runs the settings parser over a table of texts and checks its result and both fields, then
 * checks the builder, a round trip through both, and the reading of an optional stored text.
 */
#include "common/device/reminder_settings.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(ReminderSettings, ReadAndWrite) {
  struct Case {
    const char* text;
    bool changed;
    bool out_of_office;
    const char* dn;
  } cases[] = {
      {"0,CN=Ann,OU=Staff,DC=x", true, false, "CN=Ann,OU=Staff,DC=x"},
      {"1,CN=Ann", true, true, "CN=Ann"},
      {"0,", true, false, ""},
      {",CN=Ann", true, true, "CN=Ann"},     // an empty flag turns it on
      {"yes,CN=Ann", true, true, "CN=Ann"},
      {"00,CN=Ann", true, true, "CN=Ann"},   // the whole text before the first "," is compared
      {"1", false, true, "keep"},            // without "," nothing changes
      {"", false, true, "keep"},
  };
  for (const Case& c : cases) {
    // Both fields start unlike the defaults, so a field the parser leaves alone is told apart from
    // one it resets.
    ReminderSettings s{true, "keep"};
    EXPECT_EQ(ParseReminderSettings(c.text, s), c.changed) << c.text;
    EXPECT_EQ(s.OnlyWhenOutOfOffice, c.out_of_office) << c.text;
    EXPECT_EQ(s.UserDn, c.dn) << c.text;
  }
  EXPECT_EQ(BuildReminderSettings({true, "CN=Ann,OU=Staff"}), "1,CN=Ann,OU=Staff");
  EXPECT_EQ(BuildReminderSettings({}), "0,");
  ReminderSettings back;
  // The name holds a comma itself: only the first "," separates, so "1,CN=A,B" gives back
  // "CN=A,B".
  ASSERT_TRUE(ParseReminderSettings(BuildReminderSettings({true, "CN=A,B"}), back));
  EXPECT_EQ(back, (ReminderSettings{true, "CN=A,B"}));
}

TEST(ReminderSettings, MissingOrCommalessValuesCountAsAlways) {
  EXPECT_EQ(ReminderSettingsOf(nullptr), ReminderSettings{});
  std::string one = "1";
  // Without a comma the "1" is not taken as the flag either.
  EXPECT_EQ(ReminderSettingsOf(&one), ReminderSettings{});
  std::string set = "1,CN=Bo";
  EXPECT_EQ(ReminderSettingsOf(&set), (ReminderSettings{true, "CN=Bo"}));
}

}  // namespace
}  // namespace device
