// A PIN scrambling table setting that is not a table: the standalone connector says so once, in its
// event log, and runs on (with the built-in table).

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/base/files.h"
#include "tests/integration/console_gateway.h"
#include "tests/integration/registry_tool.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::ConsoleGateway;
using qvnx::testing::LinesWith;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::SetRegistryValue;
using qvnx::testing::StartDelay;


TEST(PinTableSetting, AMistypedTableIsReportedOnceAndTheServiceRuns) {
  const struct {
    const char* label;
    const char* value;  // nullptr: no setting
    // Number of log lines expected about the setting. In the second case the first row, 012345678,
    // has nine digits where the other rows have ten, and that one row is enough for a report. The
    // valid table has ten digits in each row and gives none, like a missing setting.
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
    // Each case gets its own root, so neither the setting nor the event log of the case before can
    // change its count.
    qvnx::testing::TempRoot root;
    StartDelay delay("0");
    ASSERT_TRUE(ConsoleGateway::Install());
    if (c.value != nullptr) {
      // The setting has to be in place before the gateway below is started, and a failed write
      // must end the test here.
      ASSERT_NO_FATAL_FAILURE(
          SetRegistryValue("HKLM\\SOFTWARE\\Quorvane\\Devices", "PinScrambleTable", "REG_SZ", c.value));
    }
    ConsoleGateway gateway;
    ASSERT_TRUE(gateway.WaitStarted()) << ConsoleGateway::EventLog();
    const std::filesystem::path events = root.path() / "eventlog" / "Application.log";
    gateway.Signal(SIGINT);
    ProgramResult stopped;
    ASSERT_TRUE(gateway.Wait(60000, stopped));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.output;

    // The log is read after the process has ended, so the count covers its whole run, from start
    // to stop.
    const std::string log = ReadText(events);
    EXPECT_EQ(static_cast<int>(LinesWith(log, "The PinScrambleTable setting").size()), c.events) << log;
    if (c.events > 0) {
      // The count above matches the message text alone; this also fixes the source, the level and
      // the numbers in front of it.
      EXPECT_EQ(LinesWith(log, "\tQuorvaneSV\tError\t0\t1001\tThe PinScrambleTable setting under "
                               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\Devices is not ten rows")
                    .size(),
                1u)
          << log;
    }
  }
}

}  // namespace
