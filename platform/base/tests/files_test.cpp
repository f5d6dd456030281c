/*
 * Exercises the file helpers on real directories under the system's temporary directory, with the
 * process id in their names so that runs side by side do not meet. The tests cover replacing a
 * whole file, writing one in steps before a commit, and swapping a symbolic link, each with a case
 * that fails. Counting the entries of the directory is how a temporary file or link left behind
 * would show.
 */
#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qvnx::base {
namespace {

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesAndLeavesNoTemp) {
  fs::path dir = fs::temp_directory_path() / ("qvnx_files_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path f = dir / "a.dat";
  ASSERT_TRUE(WriteFileAtomic(f, "first", 0600));
  // This write meets an existing file, and the NUL inside the text shows that the length comes
  // from the string, not from a terminator.
  ASSERT_TRUE(WriteFileAtomic(f, std::string("sec\0nd", 6), 0600));
  std::string got;
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got, std::string("sec\0nd", 6));
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // st_mode also holds the file type, so only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  ASSERT_TRUE(AppendToFile(f, "+"));
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got.back(), '+');
  EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "x", "y"));
  EXPECT_FALSE(ReadWholeFile(dir / "missing", got));
  fs::remove_all(dir);
}

TEST(Files, AtomicFileTouchesTheTargetOnlyOnCommit) {
  fs::path dir = fs::temp_directory_path() / ("qvnx_atomic_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path f = dir / "log.txt";
  ASSERT_TRUE(WriteFileAtomic(f, "old"));
  std::string got;
  {
    // The inner scope ends without a Commit, so the checks after it see what the destructor
    // leaves.
    AtomicFile abandoned(f);
    ASSERT_GE(abandoned.fd(), 0);
    ASSERT_TRUE(abandoned.Write("half"));
  }
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got, "old") << "a file never committed leaves the target as it was";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "and no temp file";

  AtomicFile kept(f, 0600);
  ASSERT_TRUE(kept.Write("new ") && kept.Write("content"));
  // With keep_open the descriptor outlives the commit; Release then hands it to the test, which
  // has to close it.
  ASSERT_TRUE(kept.Commit(/*keep_open=*/true));
  EXPECT_FALSE(kept.Commit()) << "one commit only";
  const int fd = kept.Release();
  ASSERT_GE(fd, 0);
  struct stat by_fd {}, by_name {};
  ASSERT_EQ(::fstat(fd, &by_fd), 0);
  ASSERT_EQ(::stat(f.c_str(), &by_name), 0);
  EXPECT_EQ(by_fd.st_ino, by_name.st_ino) << "the descriptor kept open is the file now named";
  EXPECT_EQ(by_name.st_mode & 0777, 0600u);
  ::close(fd);
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got, "new content");
  EXPECT_FALSE(AtomicFile(dir / "missing" / "x").Write("y")) << "no temp file in a missing directory";
  fs::remove_all(dir);
}

TEST(Files, ReplaceSymlinkSwapsTheTargetAndLeavesNoTemp) {
  fs::path dir = fs::temp_directory_path() / ("qvnx_link_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path link = dir / "program";
  std::error_code ec;
  // The first round makes the link and the second replaces an existing one. The targets need not
  // exist, since read_symlink returns the stored path without following it.
  for (const char* target : {"/first/program", "/second/program"}) {
    ASSERT_TRUE(ReplaceSymlink(target, link, ec)) << ec.message();
    EXPECT_EQ(fs::read_symlink(link), fs::path(target));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary link stays";
  // A name that cannot be replaced (a directory stands there): false, the error, and nothing left over.
  const fs::path occupied = dir / "occupied";
  fs::create_directories(occupied / "inside");
  EXPECT_FALSE(ReplaceSymlink("/first/program", occupied, ec));
  EXPECT_TRUE(ec);
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  // The two entries are the link `program` and the directory `occupied`; a third would be a
  // temporary link.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvnx::base
