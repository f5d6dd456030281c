/*
 * Checks how the kit's settings text is parsed and what sx_init makes of the file that holds it.
 * The first four tests hand text and a base directory straight to ParseKitConfig; the other three
 * put an SMPP.cfg into a temporary program directory and start the kit. A start that fails tells
 * why through rc and SxLastConfigError, while a fault that does not prevent the start shows up in
 * SxConfigNotice. The kit is one per process, so a successful sx_init needs its sx_release before
 * the next start.
 */
#include "platform/smsc/kit_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/smsc/smsc.h"
#include "tests/support/temp_root.h"

namespace qvnx::smsc {
namespace {

namespace fs = std::filesystem;

TEST(KitConfigTest, ReadsSettingsAndSchemes) {
  // The text mixes CRLF and LF line ends, upper and lower case, spaces around names and an inline
  // comment, none of which may reach the parsed values.
  const std::string text =
      "# kit settings\r\n"
      "Connect_Timeout_Ms = 2500\r\n"
      "response_timeout_ms=40000   # inline comment\r\n"
      "\r\n"
      "pdu_log = logs/pdu.log\r\n"
      "[scheme Scheme1]\r\n"
      "attempts = 3\r\n"
      "interval_ms = 0\r\n"
      "[ SCHEME  Backup ]\n"
      "attempts = 2\n";
  KitConfig c;
  std::string error;
  ASSERT_TRUE(ParseKitConfig(text, "/opt/prog", &c, &error)) << error;
  EXPECT_EQ(c.connect_timeout_ms, 2500u);
  EXPECT_EQ(c.response_timeout_ms, 40000u);
  // This and max_pdu_length are not in the text, so they show that a partial file leaves the other
  // defaults in place.
  EXPECT_EQ(c.send_timeout_ms, 10000u);
  EXPECT_EQ(c.max_pdu_length, 65536u);
  // A relative log path is taken from the directory passed as the second argument, not from the
  // working directory.
  EXPECT_EQ(c.pdu_log, fs::path("/opt/prog/logs/pdu.log"));
  // Scheme names match whatever their case: the section says Scheme1, and both spellings find it.
  ASSERT_NE(c.FindScheme("scheme1"), nullptr);
  EXPECT_EQ(c.FindScheme("Scheme1")->attempts, 3u);
  // Zero is a valid interval, unlike a zero time-out, which is refused further down.
  EXPECT_EQ(c.FindScheme("Scheme1")->interval_ms, 0u);
  ASSERT_NE(c.FindScheme("backup"), nullptr);
  EXPECT_EQ(c.FindScheme("Backup")->attempts, 2u);
  // The Backup section sets only attempts, so its interval is the default and not the 0 given to
  // Scheme1 before it.
  EXPECT_EQ(c.FindScheme("Backup")->interval_ms, 5000u);
  EXPECT_EQ(c.FindScheme("Scheme2"), nullptr);
}

TEST(KitConfigTest, EmptyTextGivesDefaultsWithScheme1) {
  KitConfig c;
  std::string error;
  ASSERT_TRUE(ParseKitConfig("", "/x", &c, &error));
  EXPECT_EQ(c.connect_timeout_ms, 10000u);
  EXPECT_EQ(c.response_timeout_ms, 30000u);
  EXPECT_TRUE(c.pdu_log.empty());
  // Scheme1 exists even when no section defines it, so a lookup of that name works without a
  // settings file.
  ASSERT_NE(c.FindScheme("Scheme1"), nullptr);
  EXPECT_EQ(c.FindScheme("Scheme1")->attempts, 1u);
}

TEST(KitConfigTest, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* label;
    const char* text;
    const char* want;  // part of the error
  } cases[] = {
      {"unknown setting", "retries = 3\n", "line 1: unknown setting 'retries'"},
      {"not a number", "\nconnect_timeout_ms = 10s\n", "line 2: connect_timeout_ms needs a whole number"},
      {"zero time-out", "send_timeout_ms = 0\n", "line 1: send_timeout_ms needs a whole number from 1"},
      {"huge number", "response_timeout_ms = 99999999999\n", "line 1:"},
      {"negative", "max_pdu_length = -5\n", "line 1:"},
      {"scheme setting outside a scheme", "attempts = 2\n", "attempts belongs in a [scheme NAME] section"},
      {"global setting inside a scheme", "[scheme A]\nconnect_timeout_ms = 5\n",
       "line 2: connect_timeout_ms belongs before"},
      {"scheme twice", "[scheme A]\n[scheme a]\n", "line 2: scheme a defined twice"},
      {"other section", "[general]\n", "line 1: unknown section [general]"},
      {"scheme without name", "[scheme ]\n", "line 1:"},
      {"no equals sign", "pdu_log\n", "line 1: expected 'name = value'"},
      {"open section", "[scheme A\n", "line 1: section line without ']'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KitConfig config;
    std::string error;
    EXPECT_FALSE(ParseKitConfig(c.text, "/x", &config, &error));
    // Only a part is compared, so wording after it, such as the upper limit of a range, may change
    // freely.
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
}

// The PDU log is written by the service's account: it stays inside the directory of SMPP.cfg (the
// program directory), whatever the path says.
TEST(KitConfigTest, PduLogOutsideTheProgramDirectoryIsRefused) {
  // Must exist before ProgramDirectory is asked, so that the files below land in the temporary
  // tree.
  qvnx::testing::TempRoot root;
  const fs::path program = base::ProgramDirectory();
  fs::create_directories(program / "logs");
  fs::create_directory(root.path() / "elsewhere");
  // By its text out/pdu.log lies inside the program directory; only following the link shows that
  // it does not.
  fs::create_directory_symlink(root.path() / "elsewhere", program / "out");
  struct Case {
    std::string value;
    // Whether the path is accepted. What counts is where it ends up: logs/../pdu.log comes back to
    // the program directory and is taken, while logs/../../pdu.log climbs one level higher and is
    // refused.
    bool taken;
  } cases[] = {
      {"pdu.log", true},
      {"logs/pdu.log", true},
      {"logs/../pdu.log", true},
      {(program / "logs" / "pdu.log").string(), true},
      {"/etc/pdu.log", false},
      {"../pdu.log", false},
      {"logs/../../pdu.log", false},
      {(root.path() / "elsewhere" / "pdu.log").string(), false},
      {"out/pdu.log", false},  // a link that leads out of the directory
      {".", false},            // the directory itself is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    KitConfig config;
    std::string error;
    EXPECT_EQ(ParseKitConfig("\npdu_log = " + c.value + "\n", program, &config, &error), c.taken) << error;
    if (!c.taken) {
      EXPECT_NE(error.find("line 2: pdu_log"), std::string::npos) << error;
    }
  }
}

// A PDU log that cannot be written does not keep the kit from starting, but the kit says why.
TEST(KitConfigTest, InitTellsOfAPduLogThatCannotBeWritten) {
  qvnx::testing::TempRoot root;
  const fs::path program = base::ProgramDirectory();
  uint32_t rc = 0;
  // The path lies inside the program directory and so passes the parser; opening it fails because
  // the directory missing was never created.
  ASSERT_TRUE(base::WriteFileAtomic(program / "SMPP.cfg", "pdu_log = missing/pdu.log\n"));
  ASSERT_TRUE(sx_init("SMPP.cfg", nullptr, &rc)) << SxLastConfigError();
  EXPECT_NE(SxConfigNotice().find("missing/pdu.log"), std::string::npos) << SxConfigNotice();
  EXPECT_NE(SxConfigNotice().find("cannot be written"), std::string::npos) << SxConfigNotice();
  ASSERT_TRUE(sx_release(&rc));

  ASSERT_TRUE(base::WriteFileAtomic(program / "SMPP.cfg", "pdu_log = pdu.log\n"));
  ASSERT_TRUE(sx_init("SMPP.cfg", nullptr, &rc)) << SxLastConfigError();
  // The second start has a writable log, so the notice left by the first must be gone.
  EXPECT_EQ(SxConfigNotice(), "");
  ASSERT_TRUE(sx_release(&rc));
}

// Only regular files are opened by the names the settings give, and opening never waits: a FIFO named
// SMPP.cfg or as the PDU log once hung the start in open(), and a PDU log that is a dangling link had
// the kit create the file the link names, outside the program directory.
TEST(KitConfigTest, OnlyRegularFilesAreOpened) {
  qvnx::testing::TempRoot root;
  const fs::path program = base::ProgramDirectory();
  const fs::path outside = root.path() / "outside.log";
  // The target is never created here, so the link dangles; opening it with plain create semantics
  // would make outside.log.
  fs::create_symlink(outside, program / "dangling.log");
  ASSERT_EQ(::mkfifo((program / "fifo.log").c_str(), 0600), 0);
  uint32_t rc = 0;
  for (const char* log : {"dangling.log", "fifo.log"}) {
    SCOPED_TRACE(log);
    ASSERT_TRUE(base::WriteFileAtomic(program / "SMPP.cfg", std::string("pdu_log = ") + log + "\n"));
    ASSERT_TRUE(sx_init("SMPP.cfg", nullptr, &rc)) << SxLastConfigError();
    EXPECT_NE(SxConfigNotice().find("cannot be written"), std::string::npos) << SxConfigNotice();
    ASSERT_TRUE(sx_release(&rc));
  }
  // Checked after both starts: a notice alone would not prove that the link was left unfollowed.
  EXPECT_FALSE(fs::exists(outside));

  // mkfifo fails on a name that exists, so the regular file of the loop has to go first.
  fs::remove(program / "SMPP.cfg");
  ASSERT_EQ(::mkfifo((program / "SMPP.cfg").c_str(), 0600), 0);
  EXPECT_FALSE(sx_init("SMPP.cfg", nullptr, &rc));
  EXPECT_EQ(rc, kSxErrConfig);
  EXPECT_NE(SxLastConfigError().find("not a regular file"), std::string::npos) << SxLastConfigError();
}

TEST(KitConfigTest, InitReadsTheFileInTheProgramDirectory) {
  qvnx::testing::TempRoot root;
  const fs::path program = base::ProgramDirectory();
  uint32_t rc = 0;

  // No file: every default, and the kit starts.
  ASSERT_TRUE(sx_init("", nullptr, &rc)) << SxResultText(rc);
  ASSERT_TRUE(sx_release(&rc));

  ASSERT_TRUE(base::WriteFileAtomic(program / "SMPP.cfg", "connect_timeout_ms = 100\nbogus = 1\n"));
  EXPECT_FALSE(sx_init("SMPP.cfg", nullptr, &rc));
  EXPECT_EQ(rc, kSxErrConfig);
  EXPECT_EQ(SxLastConfigError(), "SMPP.cfg line 2: unknown setting 'bogus'");

  // A directory where the file should be is reported, not taken for a missing file.
  fs::remove(program / "SMPP.cfg");
  fs::create_directory(program / "SMPP.cfg");
  // An absolute path is passed this time, where the other starts give just the file name.
  EXPECT_FALSE(sx_init((program / "SMPP.cfg").c_str(), nullptr, &rc));
  EXPECT_EQ(rc, kSxErrConfig);
  EXPECT_NE(SxLastConfigError().find("cannot be read"), std::string::npos);
  fs::remove(program / "SMPP.cfg");

  ASSERT_TRUE(base::WriteFileAtomic(program / "SMPP.cfg", "[scheme Scheme1]\nattempts = 2\n"));
  // Succeeds without an sx_release in between, which shows that a failed start leaves nothing
  // initialized.
  ASSERT_TRUE(sx_init("SMPP.cfg", nullptr, &rc)) << SxLastConfigError();
  // A good start clears the error text of the failed ones before it.
  EXPECT_TRUE(SxLastConfigError().empty());
  // The refused second start neither disturbs the running kit nor counts: one sx_release ends it,
  // and another finds nothing to release.
  EXPECT_FALSE(sx_init("SMPP.cfg", nullptr, &rc));
  EXPECT_EQ(rc, kSxErrAlreadyInitialized);
  EXPECT_TRUE(sx_release(&rc));
  EXPECT_FALSE(sx_release(&rc));
  EXPECT_EQ(rc, kSxErrNotInitialized);
}

}  // namespace
}  // namespace qvnx::smsc
