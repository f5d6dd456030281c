#include "platform/base/root.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/files.h"

namespace qvnx::base {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

// Sets the process's mask for the test's life.
class Mask {
 public:
  explicit Mask(mode_t m) : previous_(::umask(m)) {}
  ~Mask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// What the layers make under the root keeps other users out whatever mask the program runs with: the
// modes are asked for explicitly (the mask can only take more away).
TEST(Root, DirectoriesAreMadeWithTheRootsModes) {
  struct Case {
    const char* relative;
    bool private_dir;
    unsigned mode;
  } cases[] = {
      {"run", false, kRootDirectoryMode},
      {"mapi/store/gateway", true, 0700},
      {"shares/srv1", false, kRootDirectoryMode},
  };
  // No mask, and the one every program sets (ProtectCreatedFiles).
  for (mode_t mask : {mode_t{0}, mode_t{007}}) {
    char base[] = "/tmp/qvnx_root_XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const fs::path root = fs::path(base) / "machine";
    ::setenv("QVNX_ROOT", root.c_str(), 1);
    Mask with(mask);
    for (const Case& c : cases) {
      const fs::path dir = RootSubdirectory(c.relative, c.private_dir);
      EXPECT_EQ(dir, root / c.relative);
      for (fs::path p = dir; p != root; p = p.parent_path()) EXPECT_EQ(ModeOf(p), c.mode) << p << " mask " << mask;
    }
    EXPECT_EQ(ModeOf(root), kRootTopMode) << "the root itself is passed through, not listed; mask " << mask;
    ::unsetenv("QVNX_ROOT");
    fs::remove_all(base);
  }
}

// Files are made with the mode asked for, less the process's mask, as open makes them: an atomic
// replacement does not set its mode afterwards (that would undo the mask and an inherited access list).
TEST(Root, FilesTakeTheProcessMask) {
  char dir[] = "/tmp/qvnx_mask_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  Mask closed(077);
  ASSERT_TRUE(WriteFileAtomic(fs::path(dir) / "atomic", "x", 0666));
  ASSERT_TRUE(AppendToFile(fs::path(dir) / "appended", "x"));
  EXPECT_EQ(ModeOf(fs::path(dir) / "atomic"), 0600u);
  EXPECT_EQ(ModeOf(fs::path(dir) / "appended"), 0600u);
  {
    Mask shared(022);
    ASSERT_TRUE(WriteFileAtomic(fs::path(dir) / "default", "x"));
    EXPECT_EQ(ModeOf(fs::path(dir) / "default"), 0640u) << "the default mode gives other users nothing";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvnx::base
