// qvnximpexp without a directory: the option checks with their messages and exit codes, the help text,
// and the Pagers.dat conversion, whose file is compared byte for byte with a hand-worked golden file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/files.h"
#include "platform/directory/ldap_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/hex_fixture.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;

const std::string kImpExp = QVNX_PROGRAM_QVNXIMPEXP;
const fs::path kFixtures = fs::path(QVNX_SOURCE_ROOT) / "tests" / "fixtures" / "impexp";

// The four refusal texts are compared with the program's whole output, so a run that lacks several
// options must report one of them only. The run without arguments lacks them all and gets the
// address type message, so that check comes first.
const std::string kNoAddressType = "ERROR: No address type specified.  Use -H for help.\n";
const std::string kNoFile = "ERROR: No file name specified.  Use -H for help.\n";
const std::string kNoServer = "ERROR: No primary server name specified.  Use -H for help.\n";
const std::string kNoMode = "ERROR: Import or Export flag was not specified.  Use -H for help.\n";

// Runs the program in a fresh working directory under a private root, and back.
class ImpExpProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::create_directories(root_.path() / "work");
    fs::current_path(root_.path() / "work");
  }
  // The working directory belongs to the whole process, so it must be restored before root_ is
  // destroyed, which happens after TearDown.
  void TearDown() override { fs::current_path(previous_); }

  qvnx::testing::TempRoot root_;
  fs::path previous_;
};

TEST_F(ImpExpProgramTest, OptionChecksAndHelp) {
  std::string help;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(kFixtures / "help.txt", help));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string output;
  } cases[] = {
      {{}, 2, kNoAddressType},
      {{"-E", "-Fdevices.csv"}, 2, kNoAddressType},
      {{"-C"}, 2, kNoFile},                            // -C needs no address type
      {{"-C", "-F", "myfile.csv"}, 2, kNoFile},        // the name after a blank is no value of -F
      {{"-E", "-APAGE"}, 2, kNoFile},
      {{"-I", "-Fmyfile.csv", "-APAGE"}, 2, kNoServer},
      {{"-Fmyfile.csv", "-APAGE"}, 2, kNoMode},
      {{"/E", "/Fmyfile.csv", "/APAGE"}, 2, kNoAddressType},  // "/" begins no option
      {{"-H"}, 0, help},
      {{"-E", "-Fmyfile.csv", "-APAGE", "-h"}, 0, help},     // help wins, nothing runs
      {{"-c", "-fmissing.csv"}, 1, "ERROR: Unable to open the file to convert.\n"},
      {{"-E", "-I", "-Fmissing.csv", "-APAGE", "-SNOSUCHSERVER"}, 1, ""},  // the import runs (checked below)
  };
  // The cases share one working directory and nothing is cleared between them, so the two checks
  // behind the loop cover all runs together: neither a refused export nor a failed conversion may
  // leave its file.
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    ProgramResult r = RunProgram(kImpExp, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << label << r.output;
    // An empty expected text does not mean a silent program. It marks the case with both -E and
    // -I, where the import's own open error, found anywhere in the output, shows that -I wins.
    if (c.output.empty()) {
      EXPECT_NE(r.output.find("ERROR: Unable to open the import file.\n"), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.output, c.output) << label;
    }
  }
  EXPECT_FALSE(fs::exists("Pagers.dat"));
  EXPECT_FALSE(fs::exists("devices.csv"));
}

TEST_F(ImpExpProgramTest, ConvertWritesPagersDatAsWorkedOut) {
  const std::string csv = (kFixtures / "convert.csv").string();
  ProgramResult r = RunProgram(kImpExp, {"-C", "-F" + csv});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  std::string written;
  ASSERT_TRUE(qvnx::base::ReadWholeFile("Pagers.dat", written));
  const std::string want = qvnx::testing::LoadHexFixture(kFixtures / "convert_pagers.hex");
  EXPECT_EQ(written, want) << qvnx::testing::HexDump(written);

  // A list with the header only gives an empty Pagers.dat, replacing the old one.
  std::string header;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(csv, header));
  // Keeps the header with its line end. The fixture must hold a line feed: without one, npos + 1
  // wraps to 0 and the list would be empty.
  header.resize(header.find('\n') + 1);
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("header-only.csv", header));
  r = RunProgram(kImpExp, {"-C", "-Fheader-only.csv"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(fs::file_size("Pagers.dat"), 0u);
  // Both conversions have run by now, so one scan covers what either may have left behind.
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(ImpExpProgramTest, ConvertOfAListWithoutOneGoodLineKeepsTheOldPagersDat) {
  std::string list;
  ASSERT_TRUE(qvnx::base::ReadWholeFile((kFixtures / "convert.csv").string(), list));
  std::string header = list.substr(0, list.find('\n') + 1);
  // find gives a position in the whole list, so the header's size is taken off again: with a
  // 200-byte header and the next line feed at 299, the count is 299 + 1 - 200 = 100, line end
  // included.
  std::string line = list.substr(header.size(), list.find('\n', header.size()) + 1 - header.size());
  // The cut falls before the last ",N,", which drops that column, the one behind it and the line
  // end, so the line end is put back.
  const std::string shortLine = line.substr(0, line.rfind(",N,")) + "\r\n";  // 16 of 18 columns
  std::string undefinedByte = line;
  // The five bytes of "Pager" become six and the rest of the line stays, so it still has 18
  // columns and is refused for its characters alone. The first "Pager One" must lie in the Display
  // Name column, which the expected message names.
  undefinedByte.replace(undefinedByte.find("Pager One"), 5, "Pager\x81");
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("refused.csv", header + shortLine + undefinedByte));
  const std::string kept = "\x01\x02 the old list\r\n";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("Pagers.dat", kept));

  ProgramResult r = RunProgram(kImpExp, {"-C", "-Frefused.csv"});
  // The list with the header only has no refused line and succeeds with an empty file; here each
  // device line is refused, which makes the run a failure.
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(r.output,
            "ERROR: The device on line 2 was not converted: the line has 16 columns where the header has 18.\n"
            "ERROR: The device on line 3 was not converted: the column \"Display Name\" holds characters that the "
            "device list cannot hold.\n"
            "ERROR: No device of the list was converted; Pagers.dat was left as it was.\n");
  std::string after;
  ASSERT_TRUE(qvnx::base::ReadWholeFile("Pagers.dat", after));
  EXPECT_EQ(after, kept);
}

TEST_F(ImpExpProgramTest, DirectoryFailuresAreReportedAndKeepTheOldFiles) {
  qvnx::directory::LdapSettings settings;
  std::string socket = (root_.path() / "no-such-socket").string();
  // A slash would end the host part of the URI, so each one is escaped: /tmp/a becomes %2Ftmp%2Fa.
  // The replacement holds no slash, so the loop ends.
  for (size_t at; (at = socket.find('/')) != std::string::npos;) socket.replace(at, 1, "%2F");
  settings.server_uri = "ldapi://" + socket;
  settings.timeout_seconds = 5;
  ASSERT_EQ(qvnx::directory::WriteLdapSettings(settings), 0u);
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("old.csv", "kept\r\n"));
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("Devices.dat", "kept"));

  ProgramResult r = RunProgram(kImpExp, {"-E", "-APAGE", "-Fold.csv"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(r.output.starts_with("An error was encountered when attempting to read the default naming context of "
                                   "the domain.  The file old.csv was not written.  "))
      << r.output;
  std::string kept;
  ASSERT_TRUE(qvnx::base::ReadWholeFile("old.csv", kept));
  EXPECT_EQ(kept, "kept\r\n");

  // -X without -S: no provider file to read; the device half fails, so neither file is replaced.
  r = RunProgram(kImpExp, {"-X", "-APAGE"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(r.output.starts_with("Exporting Service Provider list from server .\n"
                                   "Exporting Device list for PAGE devices from active directory.\n"
                                   "An error was encountered when attempting to read the default naming context"))
      << r.output;
  // This file did not exist before the run, so it must still be absent, while Devices.dat is
  // compared with its old content.
  EXPECT_FALSE(fs::exists("ServiceProviders.dat"));
  ASSERT_TRUE(qvnx::base::ReadWholeFile("Devices.dat", kept));
  EXPECT_EQ(kept, "kept");
}

}  // namespace
