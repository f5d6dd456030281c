/*
 * Runs real commands and checks the one number that comes back: the program's exit status, or -1
 * when it gave none.
 */
#include "platform/base/quiet_program.h"

#include <gtest/gtest.h>

namespace {

TEST(RunQuietProgram, ExitStatusOrMinusOne) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {{"sh", "-c", "echo discarded; echo discarded >&2; exit 0"}, 0},
      {{"sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "kill -TERM $$"}, -1},  // ended by a signal
      {{"qvnx-no-such-program"}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    // back() on an empty vector is undefined, so the case without arguments gets its own label.
    EXPECT_EQ(qvnx::base::RunQuietProgram(c.args), c.status) << (c.args.empty() ? "(none)" : c.args.back());
  }
}

}  // namespace
