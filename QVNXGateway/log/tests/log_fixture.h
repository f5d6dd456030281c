#pragma once
// Shared set-up of the message log tests: a private root with a log and a work folder, local time fixed
// to a zone without daylight saving (UTC+1), a fake clock, and golden-file comparison of whole folders.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "QVNXGateway/log/message_log.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace logtest {

// Seconds since the epoch of a local wall-clock time in the tests' zone.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& data);

// Every regular file of `dir`, sorted by name, as "=== <name>\n" followed by its bytes.
std::string DumpDirectory(const std::filesystem::path& dir);

// Compares `actual` with QVNXGateway/log/tests/golden/<name> byte for byte. With QVNX_UPDATE_GOLDEN=1 in
// the environment the golden file is rewritten instead.
void ExpectGolden(const std::string& name, const std::string& actual);

class LogTest : public ::testing::Test {
 protected:
  LogTest();
  ~LogTest() override;

  qvnx::testing::TempRoot root_;
  std::filesystem::path log_dir_;
  std::filesystem::path work_dir_;
  qvnx::sync::FakeClock clock_;
  qvnx::sync::ScopedClock scoped_clock_{&clock_};
  MessageLog log_{"QVNX"};
};

}  // namespace logtest
