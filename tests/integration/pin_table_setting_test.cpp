// A PIN scrambling table setting that is not a table: the standalone connector says so once, in its
// event log, and runs on (with the built-in table).

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/base/files.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kReg = QVNX_PROGRAM_QVNX_REG;

std::string ReadText(const std::filesystem::path& path) {
  std::string text;
  qvnx::base::ReadWholeFile(path, text);
  return text;
}

// The event log lines that hold `text`.
int CountLines(const std::string& log, const std::string& text) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

TEST(PinTableSetting, AMistypedTableIsReportedOnceAndTheServiceRuns) {
  const struct {
    const char* label;
    const char* value;  // nullptr: no setting
    int events;
  } cases[] = {
      {"no setting", nullptr, 0},
      {"a row short of a digit", "012345678,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,"
                                 "0123456789,0123456789,0123456789", 1},
      {"a valid table", "1234567890,0123456789,0123456789,0123456789,0123456789,0123456789,0123456789,"
                        "0123456789,0123456789,0123456789", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    qvnx::testing::TempRoot root;
    StartDelay delay("0");
    ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
    if (c.value != nullptr) {
      ProgramResult r = RunProgram(kReg, {"add", "HKLM\\SOFTWARE\\Quorvane\\Devices", "/v", "PinScrambleTable", "/d",
                                          c.value, "/f"});
      ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneSV"});
    ASSERT_TRUE(gateway.started());
    const std::filesystem::path events = root.path() / "eventlog" / "Application.log";
    ASSERT_TRUE(WaitUntil(20000, [&] { return ReadText(events).find("\t1034\t") != std::string::npos; }))
        << ReadText(events);
    gateway.Signal(SIGINT);
    ProgramResult stopped;
    ASSERT_TRUE(gateway.Wait(60000, stopped));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.output;

    const std::string log = ReadText(events);
    EXPECT_EQ(CountLines(log, "The PinScrambleTable setting"), c.events) << log;
    if (c.events > 0) {
      EXPECT_EQ(CountLines(log, "\tQuorvaneSV\tError\t0\t1001\tThe PinScrambleTable setting under "
                                "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\Devices is not ten rows"),
                1)
          << log;
    }
  }
}

}  // namespace
