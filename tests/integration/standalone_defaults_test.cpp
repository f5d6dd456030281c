// "qvnxgateway RegSVService" leaves the standalone service's configuration in the registry, where a
// person reads it with qvnx-reg.

#include <gtest/gtest.h>

#include <map>

#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;

// Registers the service in a fresh root, then reads its configuration back through qvnx-reg, so
// the stored values and their printed form are checked together. A table pairs each registry key
// with a line its query must print, and each key is queried once. A last query checks that one
// value is absent.
const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kReg = QVNX_PROGRAM_QVNX_REG;
const std::string kService = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\";

TEST(StandaloneDefaults, RegSVServiceWritesThemAndQvnxRegShowsThem) {
  qvnx::testing::TempRoot root;
  ProgramResult reg = RunProgram(kGateway, {"RegSVService"});
  ASSERT_EQ(reg.exit_code, 0) << reg.output;

  const std::string program = (root.path() / "program").string();
  struct Want {
    const char* key;
    std::string line;
  };
  // DWORDs print in hexadecimal, so 0x64 is 100, while RetryCounter is a string and prints as
  // plain 5. The modem lists are empty strings, so their lines end right after the separating
  // spaces.
  const Want wants[] = {
      {"Parameters", "    Debug    REG_DWORD    0x0"},
      {"Configuration\\General", "    RetryCounter    REG_SZ    5"},
      {"Configuration\\General", "    MaxTextMessagesPerMessage    REG_DWORD    0x5"},
      {"Configuration\\Modems", "    PortList    REG_SZ    "},
      {"Configuration\\Modems", "    InitStringList    REG_SZ    "},
      {"Configuration\\Logging", "    Enable    REG_DWORD    0x1"},
      {"Configuration\\Logging", "    Style    REG_DWORD    0x1"},
      {"Configuration\\Logging", "    MaximumNumber    REG_DWORD    0x1"},
      {"Configuration\\Logging", "    MaximumSize    REG_DWORD    0x64"},
      {"Configuration\\Logging", "    SMTPLogging    REG_DWORD    0x0"},
      {"Configuration\\Logging", "    Directory    REG_SZ    " + program},
      {"Configuration\\Logging", "    ProgressLoggingDirectory    REG_SZ    " + program},
      {"Configuration\\Logging", "    SMTPLoggingDirectory    REG_SZ    " + program},
  };
  // The thirteen rows use four keys, so qvnx-reg runs four times in this loop.
  std::map<std::string, std::string> shown;  // key -> what qvnx-reg query prints
  for (const Want& w : wants) {
    if (!shown.count(w.key)) {
      ProgramResult q = RunProgram(kReg, {"query", kService + w.key});
      ASSERT_EQ(q.exit_code, 0) << w.key << ": " << q.output;
      shown[w.key] = q.output;
    }
    // The added newline pins the end of the value: without it, 0x1 would also match 0x10, and an
    // empty PortList would match a filled one.
    EXPECT_NE(shown[w.key].find(w.line + "\n"), std::string::npos)
        << w.key << " lacks \"" << w.line << "\":\n" << shown[w.key];
  }
  // Asking for one value by name makes qvnx-reg fail when it does not exist, so a nonzero exit
  // code is the expected result here.
  ProgramResult format = RunProgram(kReg, {"query", kService + "Configuration\\General", "/v", "MessageFormat"});
  EXPECT_NE(format.exit_code, 0) << "the message format keeps its built-in default: " << format.output;
}

}  // namespace
