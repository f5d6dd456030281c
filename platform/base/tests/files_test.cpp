#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace qvnx::base {
namespace {

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesAndLeavesNoTemp) {
  fs::path dir = fs::temp_directory_path() / ("qvnx_files_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path f = dir / "a.dat";
  ASSERT_TRUE(WriteFileAtomic(f, "first", 0600));
  ASSERT_TRUE(WriteFileAtomic(f, std::string("sec\0nd", 6), 0600));
  std::string got;
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got, std::string("sec\0nd", 6));
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  ASSERT_TRUE(AppendToFile(f, "+"));
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got.back(), '+');
  EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "x", "y"));
  EXPECT_FALSE(ReadWholeFile(dir / "missing", got));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvnx::base
