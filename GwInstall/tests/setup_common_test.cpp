/*
 * Checks how setup reports trouble: a result code is put into the text of a message, a failed step
 * is repeated, given up or passed over as the user answers, and a diagnostic box appears only
 * while a key probe says so. A ScriptedPrompter on the stack plays the user, giving out the
 * prepared answers and keeping the boxes shown for the assertions.
 */
#include <gtest/gtest.h>

#include "GwInstall/gwinstall.h"
#include "GwInstall/setup_common.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"

namespace gwinstall {
namespace {

TEST(SetupBoxes, CodesArePrintedAsLowerCaseHexadecimal) {
  // ERROR_ACCESS_DENIED is 5; HRESULT_FROM_WIN32 adds the failure bit and facility 7, which gives
  // 80070005.
  EXPECT_EQ(WithCode("Error code %lx was received.", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)),
            "Error code 80070005 was received.");
  EXPECT_EQ(WithCode("x %lx", E_FAIL), "x 80004005");
  // 2116 is 0x844, so small codes print without leading zeros.
  EXPECT_EQ(WithCode("share %lx", static_cast<HRESULT>(2116)), "share 844");
  EXPECT_EQ(WithCode("no code", E_FAIL), "no code");
}

TEST(SetupBoxes, RetryRepeatsOnlyTheFailedStepAbortStopsIgnoreGoesOn) {
  struct Case {
    std::vector<int> answers;
    int failures;  // how often the step fails before it succeeds
    bool go_on;
    int calls;
  };
  const Case cases[] = {
      {{IDABORT}, 5, false, 1},
      {{IDIGNORE}, 5, true, 1},
      {{IDRETRY, IDRETRY}, 2, true, 3},  // succeeds on the third call: no further box
      {{IDRETRY, IDABORT}, 5, false, 2},
      {{}, 0, true, 1},
  };
  for (const Case& c : cases) {
    qvnx::console::ScriptedPrompter boxes;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    int calls = 0;
    // With failures = 2, calls 1 and 2 return E_FAIL and call 3 returns S_OK, so both Retry
    // answers are used up.
    bool go_on = RetryStep([&] { return ++calls <= c.failures ? E_FAIL : S_OK; },
                           [](HRESULT hr) { return WithCode("failed %lx", hr); }, kSetupFailure, Icon::kError);
    EXPECT_EQ(go_on, c.go_on);
    EXPECT_EQ(calls, c.calls);
    ASSERT_EQ(boxes.boxes.size(), c.answers.size());
    for (const auto& box : boxes.boxes) {
      EXPECT_EQ(box.caption, "Setup Failure");
      EXPECT_EQ(box.text, "failed 80004005");
      EXPECT_EQ(box.style, MB_ABORTRETRYIGNORE | MB_ICONERROR);
    }
  }
}

// Shift takes no argument, so the pretended key state is a global that the test changes between
// calls.
int g_shift = 0;
int Shift() { return g_shift; }

TEST(SetupBoxes, DiagnosticsShowOnlyWhileTheRightShiftKeyIsHeld) {
  qvnx::console::ScriptedPrompter boxes;
  Diagnostic("LDAP Path for Org Enum", "LDAP://x");
  GwSetRightShiftProbe(Shift);
  Diagnostic("LDAP Path for Org Enum", "LDAP://x");
  g_shift = 1;
  Diagnostic("LDAP Path for Org Enum", "LDAP://y");
  // Taken out again so that the probe does not stay set for later tests in this process.
  GwSetRightShiftProbe(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "LDAP Path for Org Enum");
  EXPECT_EQ(boxes.boxes[0].text, "LDAP://y");
  EXPECT_EQ(boxes.boxes[0].style, MB_OK);
}

}  // namespace
}  // namespace gwinstall
