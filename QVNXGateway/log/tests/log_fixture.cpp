/*
 * Gives the log tests repeatable time, folders and comparisons. LocalTime turns wall-clock fields
 * into epoch seconds in a fixed zone, and the LogTest constructor starts the fake clock with it
 * before pointing the log at two folders under a private root. DumpDirectory flattens a folder
 * into one string, which ExpectGolden compares or stores.
 */
#include "QVNXGateway/log/tests/log_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace logtest {

namespace {

// POSIX states a TZ offset as the hours to add to local time to reach UTC, so -1 is one hour ahead
// of UTC.
void FixTimeZone() {
  ::setenv("TZ", "XST-1", 1);
  ::tzset();
}

}  // namespace

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  // Needed here as well, because LogTest calls this from its initializer list, before the
  // constructor body runs.
  FixTimeZone();
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = 0;
  return ::mktime(&t);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

std::string DumpDirectory(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  // directory_iterator has no defined order, so without the sort the same files could give
  // different dumps.
  std::sort(files.begin(), files.end());
  std::string out;
  for (const auto& f : files) out += "=== " + f.filename().string() + "\n" + ReadFile(f);
  return out;
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  std::filesystem::path path = std::filesystem::path(QVNX_SOURCE_ROOT) / "QVNXGateway/log/tests/golden" / name;
  const char* update = std::getenv("QVNX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(actual, ReadFile(path)) << "output differs from " << path;
}

LogTest::LogTest() : clock_(LocalTime(2024, 1, 5, 10, 20, 30)) {
  FixTimeZone();
  log_dir_ = root_.path() / "logs";
  work_dir_ = root_.path() / "work";
  std::filesystem::create_directories(log_dir_);
  std::filesystem::create_directories(work_dir_);
  log_.Settings().Directory = log_dir_.string();
  log_.Settings().ProgressLoggingDirectory = work_dir_.string();
  log_.SetWorkFilePrefix("GW1");
}

LogTest::~LogTest() = default;

}  // namespace logtest
