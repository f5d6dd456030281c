/*
 * Checks how the reminder password is encrypted, read back and refused, first through the
 * functions themselves and then through the connector text that carries it. Each test makes its
 * own TempRoot before it touches a password, so it begins without a key file, and the first
 * protecting call creates one. Failures are told apart by their HRESULT, and outputs are often
 * filled with junk beforehand to show that a failing call clears them.
 */
#include "common/config/reminder_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "common/config/connector_config.h"
#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "tests/support/temp_root.h"

namespace config {
namespace {

namespace fs = std::filesystem;
using qvnx::testing::TempRoot;

// The mask drops the file type bits of st_mode and keeps the permission bits with setuid, setgid
// and sticky, so an unexpected special bit fails the comparison too.
unsigned ModeOf(const fs::path& p) {
  struct stat st = {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(ReminderPassword, ProtectedFormRoundTripsAndHidesThePassword) {
  TempRoot root;
  // Covers one byte, bytes that are not UTF-8, a long value and a zero byte inside; the explicit
  // length 3 keeps what follows the zero byte.
  const std::string passwords[] = {"x", "pa ss\xE9\x80 word", std::string(300, 'p'), std::string("a\0b", 3)};
  for (const std::string& pw : passwords) {
    std::string stored, back;
    ASSERT_EQ(ProtectReminderPassword(pw, stored), S_OK);
    EXPECT_TRUE(IsProtectedPassword(stored));
    if (pw.size() >= 8) {  // a short one may occur in the text by chance
      EXPECT_EQ(stored.find(pw), std::string::npos);
    }
    // The value takes up one line of the connector text, so a line break in it would shift the
    // lines after it.
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
    ASSERT_EQ(UnprotectReminderPassword(stored, back), S_OK);
    EXPECT_EQ(back, pw);
    // A fresh nonce each time: the same password never gives the same text twice.
    std::string again;
    ASSERT_EQ(ProtectReminderPassword(pw, again), S_OK);
    EXPECT_NE(again, stored);
  }
  EXPECT_EQ(ModeOf(ReminderKeyPath()), 0600u);
  EXPECT_EQ(ModeOf(ReminderKeyPath().parent_path()), 0700u);
  EXPECT_EQ(fs::file_size(ReminderKeyPath()), 32u);

  std::string stored;
  EXPECT_EQ(ProtectReminderPassword("", stored), S_OK);
  EXPECT_EQ(stored, "");
}

// Without the full marker at the start a value is plain, even if it resembles the marker:
// "{QVNX-AES" stops short and "QVNX-AES-GCM}x" lacks the brace. Reading such values needs no key
// and must not create one.
TEST(ReminderPassword, PlainValuesOfOlderWritersAreReadAsTheyStand) {
  TempRoot root;  // no key file at all
  for (const char* plain : {"", "secret", "{QVNX-AES", "QVNX-AES-GCM}x"}) {
    std::string back = "junk";
    EXPECT_EQ(UnprotectReminderPassword(plain, back), S_OK) << plain;
    EXPECT_EQ(back, plain);
  }
  EXPECT_FALSE(fs::exists(ReminderKeyPath()));
}

TEST(ReminderPassword, DamagedValuesAndKeysAreRefused) {
  TempRoot root;
  std::string stored;
  ASSERT_EQ(ProtectReminderPassword("secret", stored), S_OK);
  const std::string body = stored.substr(kProtectedPasswordMarker.size());

  std::string flipped = stored;
  // The sixth character from the end lies in the tag's part of the base64 text, clear of any
  // padding, so the change really alters a decoded byte. Choosing between A and B makes sure the
  // character differs.
  flipped[flipped.size() - 6] = flipped[flipped.size() - 6] == 'A' ? 'B' : 'A';
  struct Case {
    const char* label;
    std::string value;
  };
  // These fail at different stages. "secret" gives 12 + 6 + 16 = 34 bytes, or 48 characters of
  // padded base64; 8 fewer leave 30 bytes, enough for a nonce and a tag, so the tag check must
  // refuse them. "AAAA" is 3 bytes, fewer than the 28 that nonce and tag need.
  const Case bad[] = {
      {"tampered", flipped},
      {"cut short", stored.substr(0, stored.size() - 8)},
      {"not base64", std::string(kProtectedPasswordMarker) + "!!!!"},
      {"marker only", std::string(kProtectedPasswordMarker)},
      {"too short to hold a tag", std::string(kProtectedPasswordMarker) + "AAAA"},
  };
  for (const Case& c : bad) {
    std::string back = "junk";
    EXPECT_EQ(UnprotectReminderPassword(c.value, back), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.label;
    EXPECT_EQ(back, "") << c.label;
  }

  // A key file that others may read is not used.
  fs::permissions(ReminderKeyPath(), fs::perms::group_read, fs::perm_options::add);
  std::string back;
  EXPECT_EQ(UnprotectReminderPassword(stored, back), E_ACCESSDENIED);
  // Writing is refused as well: a key with loose permissions is neither used nor replaced by a new
  // one.
  EXPECT_EQ(ProtectReminderPassword("other", back), E_ACCESSDENIED);
  EXPECT_EQ(back, "");
  fs::permissions(ReminderKeyPath(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

  // A key file of the wrong size, or a link in place of the file, is not used either.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(ReminderKeyPath(), "short", 0600));
  EXPECT_EQ(UnprotectReminderPassword(stored, back), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  fs::remove(ReminderKeyPath());
  fs::path elsewhere = root.path() / "key";
  // The link's target is a well-formed key of 32 bytes with mode 0600, so the refusal can come
  // from nothing but the link.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(elsewhere, std::string(32, 'k'), 0600));
  fs::create_symlink(elsewhere, ReminderKeyPath());
  EXPECT_EQ(UnprotectReminderPassword(stored, back), E_ACCESSDENIED);
}

TEST(ReminderPassword, AValueFromAnotherKeyIsKeptThroughARebuild) {
  std::string foreign;
  {
    // The inner scope ends this root before the next one is made, so the key that encrypted the
    // value is not the one used below.
    TempRoot other_machine;
    ASSERT_EQ(ProtectReminderPassword("secret", foreign), S_OK);
  }
  TempRoot root;
  std::string back;
  // Reading does not make a key: with none there the error is "not found", and once a different
  // key exists the same value is reported as bad data.
  EXPECT_EQ(UnprotectReminderPassword(foreign, back), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(EnsureReminderKey(), S_OK);
  EXPECT_EQ(UnprotectReminderPassword(foreign, back), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));

  // Through the codec: the password stays unknown here, and a writer that did not set a new one writes
  // the stored value back unchanged instead of dropping it.
  std::string text = "10.0\r\n";
  for (int line = 1; line <= 38; ++line) text += (line == 34 ? foreign : std::string()) + "\r\n";
  ConnectorConfig c = DefaultConnectorConfig("/p");
  ParseReport report = ParseConnectorConfig(text, "/p", c);
  EXPECT_TRUE(report.password_unreadable);
  EXPECT_EQ(c.RemindersPassword, "");
  EXPECT_EQ(c.RemindersPasswordUnreadable, foreign);
  std::string rebuilt;
  ASSERT_EQ(BuildConnectorConfig(c, rebuilt), S_OK);
  // The line ends on both sides show that the value fills a whole line, with nothing added or cut
  // off.
  EXPECT_NE(rebuilt.find("\r\n" + foreign + "\r\n"), std::string::npos);

  c.RemindersPassword = "new";
  // A writer that sets a new password also clears the kept value, so that the old text does not go
  // back into the result.
  c.RemindersPasswordUnreadable.clear();
  ASSERT_EQ(BuildConnectorConfig(c, rebuilt), S_OK);
  EXPECT_EQ(rebuilt.find(foreign), std::string::npos);
  ConnectorConfig again = DefaultConnectorConfig("/p");
  EXPECT_FALSE(ParseConnectorConfig(rebuilt, "/p", again).password_unreadable);
  EXPECT_EQ(again.RemindersPassword, "new");
}

// When encryption fails the whole build fails and the old output is cleared, so a caller gets
// neither a plain password nor a text that lacks it.
TEST(ReminderPassword, ABuildThatCannotProtectStoresNothing) {
  TempRoot root;
  // The key's directory cannot be made: a file stands in its place.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(root.path() / "keys", "", 0600));
  ConnectorConfig c = DefaultConnectorConfig("/p");
  c.RemindersPassword = "secret";
  std::string text = "stale";
  EXPECT_EQ(BuildConnectorConfig(c, text), E_ACCESSDENIED);
  EXPECT_EQ(text, "");
}

TEST(ReminderPassword, WritersRacingForTheFirstKeyAgreeOnOne) {
  TempRoot root;
  std::vector<std::string> stored(8);
  std::vector<std::thread> threads;
  // Each thread writes to its own element, and the vector does not grow meanwhile, so the
  // references stay valid. The results are not checked here: a failed call leaves an empty string,
  // which reads back as "" and fails the comparison with "secret".
  for (auto& s : stored) threads.emplace_back([&s] { ProtectReminderPassword("secret", s); });
  for (auto& t : threads) t.join();
  for (const auto& s : stored) {
    std::string back;
    // All eight values are read with the one key file that remains, so a writer that had used a
    // key of its own would fail here.
    EXPECT_EQ(UnprotectReminderPassword(s, back), S_OK);
    EXPECT_EQ(back, "secret");
  }
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(ReminderKeyPath().parent_path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // no temp files left behind
}

}  // namespace
}  // namespace config
