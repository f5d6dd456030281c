/*
 * Checks how MessageLog names, writes, trims and deletes its log files. Most tests walk a table:
 * each row changes the settings of the one log_ object, prepares the log folder, makes a call and
 * compares the files left behind. Settings, clock and folder outlive a row, so each loop sets
 * again what its rows depend on. MixedMessage supplies the recipients wherever result lines are
 * written, and time comes from the fixture's fake clock.
 */
#include "QVNXGateway/log/message_log.h"

#include <gtest/gtest.h>

#include <set>

#include "QVNXGateway/log/tests/log_fixture.h"

namespace logtest {
namespace {

namespace fs = std::filesystem;
using Recipient = MessageLog::Recipient;

// Strings that must not reach a result line. ResultLinesGolden searches the dump for them
// separately from the golden comparison, so a leak is still reported while the golden files are
// being rewritten.
const char* const kSecrets[] = {"s3cret", "code123", "tappw", "pw4", "smppw"};

// A finished message with a recipient of every kind a result line tells apart.
MessageLog::Message MixedMessage() {
  // The quotes in the sender and the quotes and CR LF in the text are characters that could break
  // a quoted, line-based log entry. The golden files pin how they are written.
  MessageLog::Message m;
  m.From = "Pat \"PJ\" Jones";
  m.Text = "Lunch at 12\r\nBring \"notes\"";
  m.NumericText = "5551234";
  Recipient sent;
  sent.AccessEntry = "SNPP:snpp.example.net:444:1:1:gw:s3cret:80";
  sent.DeviceAddress = "A/SNPP:snpp.example.net:444:1:1:gw:s3cret:80/5550001///80/0/0/ffffff/ffffff";
  sent.DirectoryName = "alice@example.com";
  sent.DisplayName = "Alice Smith";
  sent.PageCount = 2;
  sent.Status = 0;
  Recipient failed;  // numeric device, failed with an engine event through a modem port
  failed.AccessEntry = "COM2";
  failed.DeviceAddress = "N/DTMF:5559999:2:3:#/4444////0/ffffff/ffffff";
  failed.DirectoryName = "bob@example.com";
  failed.DisplayName = "Bob";
  failed.PageCount = 1;
  // 0x3F2 is 1010, so this is event 1010 with the severity bits set. The cast keeps the bit
  // pattern, which makes the status negative, like the -3 and -4 further down.
  failed.Status = static_cast<int32_t>(0xC00003F2u);
  Recipient delayed;  // two-way device not sent yet: no page count
  delayed.AccessEntry = "WCTP:wctp.example.net:80:wctp:0:gw:code123:160";
  delayed.DeviceAddress = "T/WCTP:wctp.example.net:80:wctp:0:gw:code123:160/5550003///160/0/0/ffffff/ffffff";
  delayed.DirectoryName = "PAGE:T/WCTP:wctp.example.net:80:wctp:0:gw:code123:160/5550003";
  delayed.DisplayName = "T/WCTP:wctp.example.net:80:wctp:0:gw:code123:160/5550003";
  delayed.PinList = "5550003";
  delayed.Status = -3;
  Recipient reported;  // finished in an earlier pass of a held message
  reported.DisplayName = "Carol";
  reported.Status = -4;
  Recipient invalid;
  invalid.DeviceAddress = "x/TAP:5551234:300:tappw/5550004//pw4/80";  // no device address: masked whole
  invalid.DirectoryName = "dave@example.com";
  invalid.DisplayName = "Dave";
  invalid.Status = 32;
  Recipient tap;  // TAP entry password and alpha address password field
  tap.AccessEntry = "COM1";
  tap.DeviceAddress = "A/TAP:5551234:300,7,E,1:tappw:0/5550002/300/pw4/80/0/0/ffffff/ffffff";
  tap.DirectoryName = "erin@example.com";
  tap.DisplayName = "Erin";
  tap.PageCount = 1;
  tap.Status = 0;
  // The order matters: tests that need a single plain result line call resize(1), which leaves
  // only the sent recipient with status 0.
  m.Recipients = {sent, failed, delayed, reported, invalid, tap};
  return m;
}

class MessageLogTest : public LogTest {};

// Each row is one combination of settings, time and recipient with the path GetLogFileName must
// return. Style 1 rows share a file, named by NewFile and Interval; style 0 rows take the name
// from the recipient, and get an empty result when that gives no usable file name.
TEST_F(MessageLogTest, FileNames) {
  struct Case {
    const char* label;
    int style, new_file, interval;
    const char* directory;  // "@" = the test's log folder
    time_t now;
    Recipient who;
    std::string want;  // relative to the log folder when directory is "@"; "" = no file
  };
  auto named = [](const char* display, const char* pins = "") {
    Recipient r;
    r.DisplayName = display;
    r.PinList = pins;
    return r;
  };
  // 2024-01-04 23:30 UTC is already 5 January in the tests' zone.
  time_t jan5 = LocalTime(2024, 1, 5, 0, 30, 0);
  // The week number counts from the first Monday. 1 January 2024 was a Monday, so 5 January falls
  // in week 01 and gives 202401; 1 January 2023 was a Sunday, before any Monday of that year, and
  // gives 202300.
  const Case cases[] = {
      {"one file", 1, 0, 0, "@", jan5, {}, "QVNX.log"},
      {"daily", 1, 1, 0, "@", jan5, {}, "QVNXD20240105.log"},
      {"weekly", 1, 1, 1, "@", jan5, {}, "QVNXW202401.log"},
      {"week 00 before the first Monday", 1, 1, 1, "@", LocalTime(2023, 1, 1, 12, 0, 0), {}, "QVNXW202300.log"},
      {"monthly", 1, 1, 2, "@", jan5, {}, "QVNXM202401.log"},
      {"other interval: prefix alone", 1, 1, 7, "@", jan5, {}, "QVNX"},
      {"dated names need NewFile", 1, 0, 2, "@", jan5, {}, "QVNX.log"},
      {"directory ending in /", 1, 0, 0, "/var/x/", jan5, {}, "/var/x/QVNX.log"},
      {"no directory", 1, 0, 0, "", jan5, {}, "QVNX.log"},
      {"per recipient", 0, 1, 0, "@", jan5, named("Alice Smith"), "Alice Smith.log"},
      {"raw address: PIN list", 0, 0, 0, "@", jan5, named("T/SNPP:h/5550003", "5550003"), "5550003.log"},
      {"raw address without PIN list", 0, 0, 0, "@", jan5, named("N/5551234/", ""), ""},
      {"slash in the name", 0, 0, 0, "@", jan5, named("a/b"), ""},
      {"backslash in the name", 0, 0, 0, "@", jan5, named("a\\b"), ""},
      {"colon in the name", 0, 0, 0, "@", jan5, named("C:x"), ""},
      {"dots only", 0, 0, 0, "@", jan5, named(".."), ""},
      {"empty name", 0, 0, 0, "@", jan5, named(""), ""},
      {"PIN list that climbs out", 0, 0, 0, "@", jan5, named("A/x", "../x"), ""},
  };
  for (const Case& c : cases) {
    LogSettings& s = log_.Settings();
    s.Style = c.style;
    s.NewFile = c.new_file;
    s.Interval = c.interval;
    bool here = std::string(c.directory) == "@";
    s.Directory = here ? log_dir_.string() : c.directory;
    // An empty expectation must stay empty: joining it to the folder would give the folder's own
    // path with a slash instead of "no file". Rows with their own directory already hold the full
    // result.
    std::string want = c.want.empty() || !here ? c.want : (log_dir_ / c.want).string();
    EXPECT_EQ(log_.GetLogFileName(c.now, c.style == 0 ? &c.who : nullptr), want) << c.label;
  }
}

// Runs the same two messages through both styles and both formats and compares the whole log
// folder, so the file names, and the number of files, are checked along with the lines.
TEST_F(MessageLogTest, ResultLinesGolden) {
  struct Case {
    const char* golden;
    int style, format;
  } const cases[] = {
      {"result_shared_full.txt", 1, 0},
      {"result_shared_brief.txt", 1, 1},
      {"result_recipient_full.txt", 0, 0},
      {"result_recipient_brief.txt", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // The previous round moved the clock on by 61 seconds. Without this reset the stamps in a
    // golden file would depend on the position of its row in the table.
    clock_.SetNow(LocalTime(2024, 1, 5, 10, 20, 30));
    // LogMessage appends, so lines of an earlier row would otherwise show up in this row's dump.
    fs::remove_all(log_dir_);
    fs::create_directories(log_dir_);
    log_.Settings().Style = c.style;
    log_.Settings().Format = c.format;
    ASSERT_TRUE(log_.LogMessage(MixedMessage()));
    // 61 seconds take 10:20:30 to 10:21:31, so both the minute and the second differ between the
    // two messages.
    clock_.AdvanceMs(61000);  // a second message: a later time stamp, appended
    MessageLog::Message again = MixedMessage();
    again.Recipients.resize(1);
    ASSERT_TRUE(log_.LogMessage(again));
    std::string dump = DumpDirectory(log_dir_);
    for (const char* secret : kSecrets) EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
    ExpectGolden(c.golden, dump);
  }
}

// Having nothing to write counts as success: LogMessage returns true both with logging switched
// off and for a message without recipients, and creates no file in either case.
TEST_F(MessageLogTest, WritesNothingWhenOffOrEmpty) {
  log_.Settings().Enable = 0;
  EXPECT_TRUE(log_.LogMessage(MixedMessage()));
  log_.Settings().Enable = 1;
  EXPECT_TRUE(log_.LogMessage(MessageLog::Message{}));
  EXPECT_TRUE(fs::is_empty(log_dir_));
}

// The test holds the lock itself, so LogMessage has to wait until it gives up. 6000 polls of 10 ms
// are 60000 ms, measured on the fake clock.
TEST_F(MessageLogTest, BusyLogFailsAfterSixThousandPolls) {
  ASSERT_TRUE(log_.Lock());
  uint64_t start = clock_.MonotonicMs();
  EXPECT_FALSE(log_.LogMessage(MixedMessage()));
  EXPECT_EQ(clock_.MonotonicMs() - start, 6000u * 10u);
  // Cleanup needs the same lock and must also report failure while it is held.
  EXPECT_FALSE(log_.CleanupLogFiles());
  EXPECT_TRUE(fs::is_empty(log_dir_));
  log_.Unlock();
  EXPECT_TRUE(log_.LogMessage(MixedMessage()));
  EXPECT_TRUE(fs::exists(log_dir_ / "QVNX.log"));
  // Taking the lock again succeeds only if the LogMessage call before it released it.
  EXPECT_TRUE(log_.Lock()) << "LogMessage left the flag set";
}

// Lines of 100 bytes each (98 characters and CR LF), numbered so a cut shows where it fell.
std::string Lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string line = std::to_string(i);
    line.resize(98, '.');
    out += line + "\r\n";
  }
  return out;
}

// A file larger than MaximumSize times 1024 bytes is reduced to its last MaximumSize KB, and then
// loses everything up to the first LF of that tail, so that it starts with a whole line.
// TrimLogFile returns true only when it changed the file.
TEST_F(MessageLogTest, TrimKeepsTheLastMaximumSizeFromALineStart) {
  struct Case {
    const char* label;
    int limit_size, maximum_kb;
    std::string content;
    size_t keep_from;  // the result is content.substr(keep_from); npos = unchanged
  };
  // One byte more than 100 KB (102400). The tail has no LF and therefore no line start to cut at,
  // so the file has to stay as it is.
  std::string no_lf(102401, 'x');
  // With a limit of 1 KB the tail begins among the e's. The cut moves on past their CR LF, to
  // offset 8 + 1020 + 2 = 1030, which leaves just the line "last".
  std::string short_lines = "ab\r\ncd\r\n" + std::string(1020, 'e') + "\r\nlast\r\n";  // 1034 bytes
  const Case cases[] = {
      // 153600 bytes; the cut offset 51200 is the start of line 512, which goes too (read up to its LF).
      {"150 KB cut to 100 KB", 1, 100, Lines(1536), 51300},
      {"exactly the maximum is kept", 1, 100, Lines(1024), std::string::npos},
      {"one byte over, no LF in the tail", 1, 100, no_lf, std::string::npos},
      {"limit off", 0, 100, Lines(1536), std::string::npos},
      {"cut inside a line", 1, 1, short_lines, 8 + 1020 + 2},
      {"maximum 0 cuts nothing", 1, 0, short_lines, std::string::npos},
  };
  for (const Case& c : cases) {
    fs::path file = log_dir_ / "QVNX.log";
    WriteFile(file, c.content);
    log_.Settings().LimitSize = c.limit_size;
    log_.Settings().MaximumSize = c.maximum_kb;
    bool cut = log_.TrimLogFile(file.string());
    std::string want = c.keep_from == std::string::npos ? c.content : c.content.substr(c.keep_from);
    EXPECT_EQ(cut, c.keep_from != std::string::npos) << c.label;
    std::string got = ReadFile(file);
    EXPECT_EQ(got.size(), want.size()) << c.label;
    // Compared as a bool so that a mismatch does not print two strings of up to 150 KB.
    EXPECT_TRUE(got == want) << c.label << ": content differs";
    for (const auto& entry : fs::directory_iterator(log_dir_)) {
      // The log itself does not match, since its name ends before the second dot; only a name with
      // something added after "QVNX.log." does.
      EXPECT_FALSE(entry.path().filename().string().starts_with("QVNX.log.")) << c.label << ": temp file left";
    }
  }
}

// Trimming has to follow the append: the old content is cut while the lines just written survive.
// MaximumSize is left at its default, which the 102400 byte limit below relies on.
TEST_F(MessageLogTest, LogMessageTrimsTheFileItWrote) {
  WriteFile(log_dir_ / "QVNX.log", Lines(1536));
  log_.Settings().LimitSize = 1;
  ASSERT_TRUE(log_.LogMessage(MixedMessage()));
  std::string got = ReadFile(log_dir_ / "QVNX.log");
  EXPECT_LE(got.size(), 102400u);
  EXPECT_NE(got.find("SENT,\"SNPP:"), std::string::npos) << "the new lines are kept";
  ASSERT_GE(got.size(), 100u);
  // Lines() puts a number first and CR LF at offset 98. A cut inside a line would start with dots
  // or shift the CR LF, so both conditions together prove a line start.
  EXPECT_TRUE(isdigit(static_cast<unsigned char>(got[0])) && got.substr(98, 2) == "\r\n")
      << "the file starts at a line start: " << got.substr(0, 100);
}

// The newest file is kept on top of the maximum: with three daily files, maximum 1 deletes one and
// leaves two, maximum 0 leaves one, and a negative maximum acts like 0. Only names of the current
// interval count.
TEST_F(MessageLogTest, CleanupDeletesOldestDatedFiles) {
  struct Case {
    const char* label;
    int style, new_file, limit_number, interval, maximum;
    std::set<std::string> deleted;
  };
  const Case cases[] = {
      {"maximum 1 with three daily files", 1, 1, 1, 0, 1, {"QVNXD20240101.log"}},
      {"maximum 0 keeps the newest", 1, 1, 1, 0, 0, {"QVNXD20240101.log", "QVNXD20240102.log"}},
      {"negative maximum keeps the newest", 1, 1, 1, 0, -3, {"QVNXD20240101.log", "QVNXD20240102.log"}},
      {"maximum above the count", 1, 1, 1, 0, 5, {}},
      {"weekly files", 1, 1, 1, 1, 0, {"QVNXW202352.log"}},
      {"monthly files", 1, 1, 1, 2, 0, {}},
      {"limit off", 1, 1, 0, 0, 0, {}},
      {"limit number must be exactly 1", 1, 1, 2, 0, 0, {}},
      {"style must be exactly 1", 2, 1, 1, 0, 0, {}},
      {"no dated names", 1, 0, 1, 0, 0, {}},
      {"other interval matches nothing", 1, 1, 1, 3, 0, {}},
  };
  // Written out of date order, so the oldest must be found by name. The last four differ in
  // prefix, extension, letter case or pattern and must survive each row.
  const char* const files[] = {"QVNXD20240102.log", "QVNXD20240103.log", "QVNXD20240101.log",
                               "QVNXW202352.log",   "QVNXW202401.log",   "QVNXM202401.log",
                               "QVSVD20231231.log", "QVNXD20231231.txt", "qvnxd20231231.log",
                               "other.log"};
  for (const Case& c : cases) {
    fs::remove_all(log_dir_);
    // Its date is earlier than that of any daily file in the list, so it would be the first to go
    // if folders were counted.
    fs::create_directories(log_dir_ / "QVNXD20231230.log");  // a folder is never a log file
    for (const char* f : files) WriteFile(log_dir_ / f, "x\r\n");
    LogSettings& s = log_.Settings();
    s.Style = c.style;
    s.NewFile = c.new_file;
    s.LimitNumber = c.limit_number;
    s.Interval = c.interval;
    s.MaximumNumber = c.maximum;
    ASSERT_TRUE(log_.CleanupLogFiles()) << c.label;
    std::set<std::string> gone;
    for (const char* f : files)
      if (!fs::exists(log_dir_ / f)) gone.insert(f);
    EXPECT_EQ(gone, c.deleted) << c.label;
    EXPECT_TRUE(fs::is_directory(log_dir_ / "QVNXD20231230.log")) << c.label;
  }
}

// Each day logs one message and then cleans up. With a maximum of 1, two files remain: day 3
// removes 1 March, day 4 removes 2 March, and 3 and 4 March are left.
TEST_F(MessageLogTest, DatedFileChangesWithTheLocalDay) {
  LogSettings& s = log_.Settings();
  s.NewFile = 1;
  s.LimitNumber = 1;
  s.MaximumNumber = 1;
  for (int day = 1; day <= 4; ++day) {
    clock_.SetNow(LocalTime(2024, 3, day, 23, 59, 0));
    MessageLog::Message m = MixedMessage();
    m.Recipients.resize(1);
    ASSERT_TRUE(log_.LogMessage(m));
    ASSERT_TRUE(log_.CleanupLogFiles());
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(log_dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"QVNXD20240303.log", "QVNXD20240304.log"}));
  // The 26 characters cover the date with the month first, the time, the result word and the
  // opening quote of the next field.
  EXPECT_EQ(ReadFile(log_dir_ / "QVNXD20240304.log").substr(0, 26), "03/04/2024,23:59:00,SENT,\"");
}

}  // namespace
}  // namespace logtest
