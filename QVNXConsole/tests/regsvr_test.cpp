// qvnx-regsvr's command line and the libraries it cannot register.

#include "QVNXConsole/tools/regsvr.h"

#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/temp_root.h"

namespace {

// Covers the three failures that need no real snap-in. A lone "/u" names no library, and a second
// library name makes the command line invalid. "/x" is first taken as a path, then "lib.so" after
// it is one name too many.
TEST(Regsvr, CommandLineAndLoadFailures) {
  qvnx::testing::TempRoot root;
  struct Row {
    std::vector<std::string> args;
    int want;
  } rows[] = {
      {{}, 1},
      {{"/u"}, 1},
      {{"/x", "lib.so"}, 1},
      {{"a.so", "b.so"}, 1},
      {{(root.path() / "none.so").string()}, 3},
      {{QVNX_CONSOLE_RUNTIME}, 4},
      {{"-u", QVNX_CONSOLE_RUNTIME}, 4},
  };
  for (const Row& r : rows) {
    std::ostringstream out, err;
    EXPECT_EQ(qvnx::console::RunRegsvr(r.args, out, err), r.want) << (r.args.empty() ? "" : r.args.back());
    // Failures write to the error stream alone, even without /s.
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(err.str().empty());
  }
}

}  // namespace
