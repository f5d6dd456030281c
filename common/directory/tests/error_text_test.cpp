/*
 * Checks the wording of error messages, from the text of a bare code up to the full message with
 * advice. The extended error is state of the calling thread, so the tests set it through the
 * directory layer and the fixture resets it.
 */
#include <gtest/gtest.h>

#include "common/directory/error_text.h"
#include "platform/directory/directory.h"
#include "platform/directory/directory_errors.h"

namespace {

namespace dir = qvnx::directory;

class ErrorTextTest : public ::testing::Test {
 protected:
  // An extended error left on the thread by an earlier test would be appended to the texts
  // expected here.
  void SetUp() override { dir::ClearExtendedError(); }
  void TearDown() override { dir::ClearExtendedError(); }
};

TEST_F(ErrorTextTest, SystemTextWithCodeOrTheCodeAlone) {
  struct Case {
    uint32_t code;
    std::string want;
  };
  // 9999 is 0x270f, and the fallback text shows the whole HRESULT, 8007270f, not only its low 16
  // bits.
  const Case cases[] = {
      {0x80072030, "There is no such object on the server.\r\n (0x80072030)"},  // Win32 facility HRESULT
      {5, "Access is denied.\r\n (0x00000005)"},                               // plain Win32 code
      {0x80004005, "Unspecified error\r\n (0x80004005)"},
      {0x8000500D, "Error Code 8000500d was returned."},                       // no system text
      {0x80070000 | 9999, "Error Code 8007270f was returned."},
  };
  for (const Case& c : cases) EXPECT_EQ(GetErrorText(c.code), c.want) << std::hex << c.code;
}

TEST_F(ErrorTextTest, ExtendedErrorFollowsUnlessCode13OrEmpty) {
  dir::SetExtendedError(8240, "no such entry under CN=Users");
  EXPECT_EQ(GetErrorText(0x80072030),
            "There is no such object on the server.\r\n (0x80072030)\r\n\r\nExtended Error Data: LDAP Provider, "
            "no such entry under CN=Users");
  // Replaces the error set above; its text is not empty, so only the code 13 can suppress it.
  dir::SetExtendedError(13, "ignored");
  EXPECT_EQ(GetErrorText(5), "Access is denied.\r\n (0x00000005)");
}

TEST_F(ErrorTextTest, MessageJoinsTextCodeAndAdvice) {
  // The "%" must come through untouched, which shows that the text is not used as a format string.
  EXPECT_EQ(ComposeDirectoryError(0, "Doing 100% of it.", ""), "Doing 100% of it.");
  EXPECT_EQ(ComposeDirectoryError(5, "Doing it.", kAdviceDeviceNotCreated),
            std::string("Doing it.  Access is denied.\r\n (0x00000005)\r\n\r\n") + kAdviceDeviceNotCreated);
  EXPECT_EQ(ComposeDirectoryError(0, "Doing it.", "Advice."), "Doing it.\r\n\r\nAdvice.");
}

}  // namespace
