// The status bar's words for a failed read: a directory that gives no answer is named as such, a
// refusal keeps its code alone.

#include "QVNXConsole/core/read_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadFailure, SaysInWordsThatTheDirectoryDidNotAnswer) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x800705B4, "cannot read below DC=x: the directory did not answer (0x800705b4)"},  // no answer in time
      {0x8007203A, "cannot read below DC=x: the directory did not answer (0x8007203a)"},  // server gone
      {0x800704C9, "cannot read below DC=x: the directory did not answer (0x800704c9)"},  // connection refused
      {0x80072030, "cannot read below DC=x (0x80072030)"},                               // no such object
      {0x80070005, "cannot read below DC=x (0x80070005)"},                               // access denied
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvnx::console::ReadFailure("below DC=x", static_cast<HRESULT>(c.code)), c.text);
  }
}

}  // namespace
