// scripts/run-exchange as an administrator runs it in a terminal: started in a session of its own, given
// envelopes, and stopped with Ctrl-C, which reaches the whole foreground process group (the script and
// the connector). The directory must outlive the connector, so that the messages in flight are reported
// or left in MTS-OUT for the next start, and none is lost; the statistics file on the connector's share
// counts every finished recipient.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/exchange_connector.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
namespace ex = qvnx::testing::exchange;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::TempRoot;
using qvnx::testing::WaitUntil;

// The build tree the programs come from: the script uses it as it is.
std::string BuildTree() { return fs::path(ex::kGateway).parent_path().parent_path().string(); }

// The working directory for the test's life (the connector writes its progress log there).
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() { fs::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path previous_;
};

class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~EnvironmentVariable() { ::unsetenv(name_); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
};

// The finished recipients in the statistics file (little-endian, after the 2-byte version), or -1 when
// there is no whole file.
int32_t StatisticsRecipients(const fs::path& file) {
  const std::string bytes = qvnx::testing::ReadText(file);  // empty when missing
  if (bytes.size() != 22) return -1;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(bytes[2 + i]);
  return static_cast<int32_t>(n);
}

// Runs the script on the current root until `until` holds, then stops it with Ctrl-C.
void RunScriptUntil(const std::function<void()>& send, const std::function<bool()>& until) {
  const std::string script = std::string(QVNX_SOURCE_ROOT) + "/scripts/run-exchange";
  // setsid: the script leads its own process group, as a shell's foreground job does.
  const size_t starts = ex::StartCount();
  BackgroundProgram run("/usr/bin/setsid", {script});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(WaitUntil(60000, [&] { return ex::StartCount() > starts; })) << ex::EventLog();
  send();
  EXPECT_TRUE(WaitUntil(60000, until)) << ex::EventLog();
  ASSERT_EQ(::kill(-run.pid(), SIGINT), 0);
  ProgramResult ended;
  ASSERT_TRUE(run.Wait(120000, ended));
  EXPECT_EQ(ended.exit_code, 0) << ended.output;
}

bool Listed(const std::string& folder, const std::string& subject) {
  return RunProgram(ex::kMta, {"list", folder}).output.find("\"" + subject + "\"") != std::string::npos;
}

TEST(RunExchangeScript, CtrlCLeavesEveryEnvelopeInFlightReportedOrForTheNextStart) {
  TempRoot root;
  WorkingDirectory cwd(root.path());
  EnvironmentVariable build("QVNX_BUILD", BuildTree());
  const std::vector<std::string> subjects{"Late 1", "Late 2", "Late 3"};
  auto drop = [&] {
    for (const std::string& subject : subjects) ex::Drop(ex::PageEnvelope("SMS Four", "sms4", subject, "yes"));
  };
  RunScriptUntil(drop, [] { return true; });

  for (const std::string& subject : subjects) {
    const bool reported = Listed("submitted", subject), left = Listed("mts-out", subject);
    EXPECT_TRUE(reported != left) << subject << ": reported " << reported << ", left in MTS-OUT " << left;
  }
  // The directory was there until the connector ended: no report failed for want of it.
  EXPECT_EQ(ex::EventLog().find("could not be written"), std::string::npos) << ex::EventLog();
}

// The script makes this machine the server SRV1 with its "QuorvaneEX" share, as the installer does, so
// the demo keeps its statistics file: counts stored while it runs stay stored across a stop and a start.
TEST(RunExchangeScript, TheStatisticsFileCountsEveryFinishedRecipient) {
  TempRoot root;
  WorkingDirectory cwd(root.path());
  EnvironmentVariable build("QVNX_BUILD", BuildTree());
  const fs::path file = root.path() / "shares" / "SRV1" / "QuorvaneEX" / "SRV1.std";
  for (int32_t run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const std::string subject = "Count " + std::to_string(run);
    RunScriptUntil([&] { ex::Drop(ex::PageEnvelope("SMS Four", "sms4", subject, "yes")); },
                   [&] { return Listed("submitted", subject); });
    EXPECT_EQ(StatisticsRecipients(file), run);
  }
  EXPECT_TRUE(fs::exists(root.path() / "program" / "SRV1.std")) << "the share is the program directory";
  EXPECT_EQ(ex::EventLog().find("statistics"), std::string::npos) << ex::EventLog();
}

}  // namespace
