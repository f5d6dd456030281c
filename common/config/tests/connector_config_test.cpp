/*
 * Checks how the connector's settings are read from and written to their text form: a version
 * line, then up to 38 lines ended by CR LF, whose position decides which member they fill. Many
 * cases take their lines from kFullLines and read them through Parsed, which starts from the
 * defaults, so a line that was not read shows as a default value. The later tests cover writing,
 * the choice between several stored texts and the mapping of Windows directories. Tests that write
 * a text with a password hold a TempRoot, because encrypting needs a key file.
 */
#include "common/config/connector_config.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/config/connector_config_table.h"
#include "common/config/export_time.h"
#include "platform/base/strings.h"
#include "tests/support/temp_root.h"

namespace config {
namespace {

constexpr const char* kProgramDir = "/srv/qvnx/program";

// Lines 1 to 38 with a value that differs from every default.
const char* const kFullLines[] = {
    "gw01",          "reserved text", "--",        "7",          "0",          "0",
    "9",             "555",           "9",         "Hayes~Direct", "COM1~COM2", "ATZ~DIRECT",
    "0",             "1",             "1",         "1",          "/var/log/q", "1",
    "0",             "2",             "4",         "250",        "%m",         "15",
    "2",             "30",            "1",         "/var/log/p", "ndr text",   "0",
    "bad address",   "1",             "acct",      "plain pw",   "20",         "%s",
    "1",             "/var/log/s",
};

std::string TextOf(std::string_view version, size_t lines = 38) {
  std::string text = std::string(version) + "\r\n";
  for (size_t i = 0; i < lines; ++i) text += std::string(kFullLines[i]) + "\r\n";
  return text;
}

// The parser fills a configuration that already holds the defaults, and lines it does not reach
// leave them in place. The password in kFullLines has no marker, so reading it needs no key file.
ConnectorConfig Parsed(std::string_view text, ParseReport* report = nullptr) {
  ConnectorConfig c = DefaultConnectorConfig(kProgramDir);
  ParseReport r = ParseConnectorConfig(text, kProgramDir, c);
  if (report) *report = r;
  return c;
}

// Whether one table field holds the same value in two configurations.
bool SameField(const ConfigLine& f, const ConnectorConfig& a, const ConnectorConfig& b) {
  // The table entry holds pointers to members, and the one that is set tells the field's kind;
  // a.*f.flag reads that member of a.
  if (f.flag) return a.*f.flag == b.*f.flag;
  if (f.number) return a.*f.number == b.*f.number;
  if (f.text) return a.*f.text == b.*f.text;
  return a.AutoExportTime == b.AutoExportTime;
}

TEST(ConnectorConfig, VersionGatesDecideWhichLinesAreRead) {
  struct Case {
    const char* version;
    int last_line;
    const char* message_format;
  };
  const Case cases[] = {
      {"5.0", 22, "%m"},  // derived from lines 5 and 6 (both "0"); line 23 ("%m" too) not read
      {"6.0", 23, "%m"},
      {"7.0", 31, "%m"},
      {"8.0", 31, "%m"},
      {"9.0", 36, "%m"},
      {"10.0", 38, "%m"},
      {"11.0", 38, "%m"},     // a later version reads every line
      {"10.0 ", 38, "%m"},    // versions compare whole: this is "a later one"
      {"9.0x", 38, "%m"},
  };
  const ConnectorConfig defaults = DefaultConnectorConfig(kProgramDir);
  const ConnectorConfig full = Parsed(TextOf("10.0"));
  for (const Case& c : cases) {
    ParseReport report;
    ConnectorConfig got = Parsed(TextOf(c.version), &report);
    EXPECT_EQ(got.Version, c.version);
    EXPECT_EQ(report.lines_applied, c.last_line) << c.version;
    EXPECT_EQ(got.MessageFormat, c.message_format) << c.version;
    for (const ConfigLine& f : ConnectorConfigLines()) {
      if (f.line == 23) continue;
      const ConnectorConfig& want = f.line <= c.last_line ? full : defaults;
      EXPECT_TRUE(SameField(f, got, want)) << c.version << " line " << f.line << " (" << f.key << ")";
    }
  }
  // The full text really differs from the defaults in every line, so the loop above tells them apart.
  for (const ConfigLine& f : ConnectorConfigLines()) {
    EXPECT_FALSE(SameField(f, full, defaults)) << "line " << f.line;
  }
}

TEST(ConnectorConfig, FiveZeroMessageFormatFollowsTheIncludeFlags) {
  struct Case {
    const char* from;
    const char* subject;
    const char* want;
  };
  const Case cases[] = {{"1", "1", "From %f Sub:%s Msg:%m"},
                        {"1", "0", "From %f: %m"},
                        {"0", "1", "Sub:%s Msg:%m"},
                        {"0", "0", "%m"},
                        {"true", "01", "%m"}};
  for (const Case& c : cases) {
    std::string text = "5.0\r\n1\r\n2\r\n3\r\n4\r\n" + std::string(c.from) + "\r\n" + c.subject + "\r\n";
    EXPECT_EQ(Parsed(text).MessageFormat, c.want) << c.from << "/" << c.subject;
  }
}

// A flag is true for the exact text "1" and nothing else, while a number skips leading spaces,
// takes a sign and stops at the first character that is no digit. So " 1" is a false flag but the
// number 1, "12abc" is 12 and "abc" is 0. Numbers too large for 32 bits stop at INT32_MAX or
// INT32_MIN instead of wrapping.
TEST(ConnectorConfig, FlagAndNumberLines) {
  struct Case {
    const char* line;
    bool flag;
    int32_t number;
  };
  const Case cases[] = {
      {"1", true, 1},      {"0", false, 0},        {"true", false, 0},     {"01", false, 1},
      {" 1", false, 1},    {"1 ", false, 1},       {"", false, 0},         {"  42", false, 42},
      {"-7", false, -7},   {"+3", false, 3},       {"12abc", false, 12},   {"abc", false, 0},
      {"99999999999", false, INT32_MAX},           {"-99999999999", false, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadConfigFlag(c.line), c.flag) << '"' << c.line << '"';
    EXPECT_EQ(ReadConfigNumber(c.line), c.number) << '"' << c.line << '"';
    // The same values through a whole text: line 13 is a flag, line 7 a number.
    std::string lines = "10.0\r\n";
    for (int i = 0; i < 38; ++i) {
      const char* v = (i == 6 || i == 12) ? c.line : kFullLines[i];
      lines += std::string(v) + "\r\n";
    }
    ConnectorConfig got = Parsed(lines);
    EXPECT_EQ(got.Enable, c.flag) << c.line;
    EXPECT_EQ(got.MaxTextMessagesPerMessage, c.number) << c.line;
  }
}

// Hour and minute must both be present and not empty, and a negative hour turns the export off,
// which is stored as 0. "0" and "0" is midnight, not off. Minutes above 59 carry into the hour: 1
// and 75 make 60 + 75 = 135 minutes, which is 2:15.
TEST(ConnectorConfig, DailyExportTime) {
  struct Case {
    const char* hour;   // nullptr: the text ends before the line
    const char* minute;
    int want_hour;      // -1: export off
    int want_minute;
  };
  const Case cases[] = {
      {"2", "30", 2, 30},    {"0", "0", 0, 0},      {"23", "59", 23, 59}, {"", "", -1, 0},
      {"-1", "30", -1, 0},   {"7", "", -1, 0},      {"", "30", -1, 0},    {"1", "75", 2, 15},
      {"2", nullptr, -1, 0}, {nullptr, nullptr, -1, 0},
  };
  for (const Case& c : cases) {
    std::string text = "10.0\r\n";
    for (int i = 0; i < 24; ++i) text += std::string(kFullLines[i]) + "\r\n";
    if (c.hour) text += std::string(c.hour) + "\r\n";
    if (c.hour && c.minute) text += std::string(c.minute) + "\r\n";
    ConnectorConfig got = Parsed(text);
    int32_t h = 0, m = 0;
    if (c.want_hour < 0) {
      EXPECT_EQ(got.AutoExportTime, 0) << (c.hour ? c.hour : "-") << ":" << (c.minute ? c.minute : "-");
      // There is no time to split when the export is off.
      continue;
    }
    ASSERT_TRUE(SplitAutoExportTime(got.AutoExportTime, h, m)) << c.hour << ":" << c.minute;
    EXPECT_EQ(h, c.want_hour) << c.hour << ":" << c.minute;
    EXPECT_EQ(m, c.want_minute) << c.hour << ":" << c.minute;
    // The stored value is a local time, so it is taken apart with localtime_r. tm_year counts from
    // 1900 and tm_yday from 0.
    struct tm t = {};
    localtime_r(&got.AutoExportTime, &t);
    EXPECT_EQ(t.tm_year, 100);  // the day is 1 January 2000
    EXPECT_EQ(t.tm_yday, 0);
  }
}

TEST(ConnectorConfig, TextsThatEndEarly) {
  struct Case {
    const char* label;
    std::string text;
    int lines_applied;
  };
  const Case cases[] = {
      {"no CR LF at all", "10.0", 0},
      {"LF only", "10.0\ngw01\n", 0},
      {"version only", "10.0\r\n", 0},
      {"last line without CR LF", "10.0\r\ngw01\r\nres", 1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    ParseReport report;
    ConnectorConfig got = Parsed(c.text, &report);
    EXPECT_EQ(report.lines_applied, c.lines_applied) << c.label;
    ConnectorConfig want = DefaultConnectorConfig(kProgramDir);
    if (c.lines_applied > 0) want.ServerName = "gw01";
    // The version follows the same rule: "10.0" without a CR LF is not taken, and Version stays as
    // the defaults set it.
    if (c.text.find("\r\n") != std::string::npos) want.Version = "10.0";
    EXPECT_EQ(got, want) << c.label;
  }
}

// The text is cut at the first CR LF; the part before it goes to line and the part after it stays
// in text. A lone CR or LF belongs to the line, so "a\r\r\n" gives "a\r". Without a CR LF the
// result is false, the text is emptied and line is left alone, which the start value "kept" shows.
TEST(ConnectorConfig, GetNextConfigLine) {
  struct Case {
    std::string text;
    bool result;
    std::string line;
    std::string rest;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", true, "a", "b\r\n"}, {"\r\nb", true, "", "b"},     {"a\nb\r\n", true, "a\nb", ""},
      {"a\rb", false, "kept", ""},        {"", false, "kept", ""},      {"a\r\r\n", true, "a\r", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text, line = "kept";
    EXPECT_EQ(GetNextConfigLine(text, line), c.result) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

// Pins the exact output, so a changed default or line order fails here. The password is empty and
// stays so; an encrypted one would differ on each run because of its nonce.
TEST(ConnectorConfig, DefaultTextIsTheCompleteTenZeroText) {
  ConnectorConfig c = DefaultConnectorConfig(kProgramDir);
  c.ServerName = "gw01";
  std::string text;
  ASSERT_EQ(BuildConnectorConfig(c, text), S_OK);
  const std::string want = std::string("10.0\r\ngw01\r\n\r\n\r\n5\r\n1\r\n1\r\n5\r\n\r\n\r\n\r\n\r\n\r\n") +
                           "1\r\n0\r\n0\r\n0\r\n" + kProgramDir + "\r\n0\r\n1\r\n0\r\n1\r\n100\r\n" +
                           "From %f Sub:%s Msg:%m\r\n0\r\n\r\n\r\n0\r\n" + kProgramDir + "\r\n" +
                           kDefaultNdrText + "\r\n1\r\n" + kDefaultInvalidAddressNdrText + "\r\n" +
                           "0\r\n\r\n\r\n10\r\n%H:%M%P-%h:%m%p - %s\r\n0\r\n" + kProgramDir + "\r\n";
  EXPECT_EQ(text, want);
}

TEST(ConnectorConfig, BuildThenParseKeepsEveryMember) {
  qvnx::testing::TempRoot root;
  ConnectorConfig c = Parsed(TextOf("10.0"));
  // The literal is split because "\xE9c" would be read as one longer hex escape. The byte E9 alone
  // is not valid UTF-8, so this also shows that the password survives as plain bytes.
  c.RemindersPassword = "s\xE9" "cret";
  std::string text;
  ASSERT_EQ(BuildConnectorConfig(c, text), S_OK);
  ConnectorConfig back = Parsed(text);
  EXPECT_EQ(back, c);

  // An export time out of range is written as the time it stands for.
  c.AutoExportTime = MakeAutoExportTime(1, 75);
  ASSERT_EQ(BuildConnectorConfig(c, text), S_OK);
  EXPECT_NE(text.find("\r\n2\r\n15\r\n"), std::string::npos);
  c.AutoExportTime = 0;
  ASSERT_EQ(BuildConnectorConfig(c, text), S_OK);
  EXPECT_NE(text.find("\r\n15\r\n\r\n\r\n1\r\n/var/log/p\r\n"), std::string::npos);
}

TEST(ConnectorConfig, LineBreaksInsideMembersCannotShiftLines) {
  qvnx::testing::TempRoot root;
  ConnectorConfig c = DefaultConnectorConfig(kProgramDir);
  c.ServerName = "gw\r\n01";
  c.MessageFormat = "%m\r\n1";
  c.NdrText = "line\none\rtwo";
  c.RemindersAccount = "acct\r\n";
  c.RemindersPassword = "pw\r\nx";
  c.RemindersEnabled = true;
  std::string text;
  ASSERT_EQ(BuildConnectorConfig(c, text), S_OK);
  int lines = 0;
  for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  // The version line and 38 more.
  EXPECT_EQ(lines, 39);
  ConnectorConfig back = Parsed(text);
  EXPECT_EQ(back.ServerName, "gw01");
  EXPECT_EQ(back.MessageFormat, "%m1");
  EXPECT_EQ(back.NdrText, "lineonetwo");
  EXPECT_EQ(back.RemindersAccount, "acct");
  EXPECT_EQ(back.RemindersPassword, "pwx");
  EXPECT_TRUE(back.RemindersEnabled);
  // This line comes after the account and the password, so its default value shows that neither of
  // them shifted it.
  EXPECT_EQ(back.RemindersScanInterval, 10);
}

// The connector object can hold several texts. The last one in delivEITs with a usable version
// wins, then extensionName, else the result is empty. A 5.0 text counts in extensionName alone.
// "11.0" is passed over here, although the parser would read such a text in full.
TEST(ConnectorConfig, ConfigTextOfTheConnectorObject) {
  const std::string v5 = "5.0\r\n", v6 = "6.0\r\nsix", v9 = "9.0\r\nnine", v10 = "10.0\r\nten";
  struct Case {
    const char* label;
    std::optional<std::string> extension_name;
    std::vector<std::string> deliv_eits;
    std::string want;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, {}, ""},
      {"5.0 in extensionName", v5, {}, v5},
      {"9.0 then 10.0", std::nullopt, {v9, v10}, v10},
      {"10.0 then 9.0", std::nullopt, {v10, v9}, v9},
      {"delivEITs wins over extensionName", v5, {v6}, v6},
      {"5.0 never taken from delivEITs", std::nullopt, {v9, v5}, v9},
      {"unknown versions passed over", v5, {"11.0\r\n", "1.0\r\n", "", "6"}, v5},
      {"first characters decide", std::nullopt, {"7.0x", "10.0.1"}, "10.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectConfigText(c.extension_name, c.deliv_eits), c.want) << c.label;
  }
}

// The match ignores case, drops a trailing backslash and turns the rest into forward slashes. It
// must end at a path separator or at the end of the value, so a longer name that merely begins
// alike is left as it is.
TEST(ConnectorConfig, WindowsProgramDirectoryMeansOurs) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\Program Files\\QuorvaneEX", kProgramDir},
      {"c:\\program files\\quorvanesv\\", kProgramDir},
      {"C:\\Program Files\\QuorvaneEX\\Logs\\Old", "/srv/qvnx/program/Logs/Old"},
      {"C:\\Program Files\\QuorvaneEXtra", "C:\\Program Files\\QuorvaneEXtra"},
      {"/var/log/qvnx", "/var/log/qvnx"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapWindowsProgramDirectory(c.in, kProgramDir), c.want) << c.in;

  std::string text = TextOf("10.0");
  text.replace(text.find("/var/log/q"), 10, "C:\\Program Files\\QuorvaneEX");
  EXPECT_EQ(Parsed(text).Directory, kProgramDir);
}

TEST(ConnectorConfig, AsStoredKeepsDirectoriesAndReadsEverythingElseTheSame) {
  std::string text = TextOf("10.0");
  const std::string windows = "C:\\Program Files\\QuorvaneEX\\logs";
  text.replace(text.find("/var/log/q"), 10, windows);
  const ConnectorConfig mapped = Parsed(text);
  ConnectorConfig stored = DefaultConnectorConfig(kProgramDir);
  const ParseReport report = ParseConnectorConfigAsStored(text, stored);
  EXPECT_EQ(report.lines_applied, 38);
  EXPECT_EQ(stored.Directory, windows) << "kept as the text has it";
  EXPECT_NE(mapped.Directory, windows) << "the service's reading maps it";
  // With the one expected difference evened out, comparing the whole structures shows that no
  // other member was read differently.
  stored.Directory = mapped.Directory;
  EXPECT_EQ(stored, mapped);
}

}  // namespace
}  // namespace config
