/*
 * Pins the exact wording that GetErrorText and ComposeDirectoryError produce, blanks and line
 * breaks included. The extended error is state kept outside the tests that GetErrorText reads, so
 * each test sets or clears it before its first check, and the one that sets it clears it again at
 * the end.
 */
#include "common/errors/error_text.h"

#include <gtest/gtest.h>

#include "platform/directory/directory_errors.h"

namespace {

using qvnx::directory::ClearExtendedError;
using qvnx::directory::SetExtendedError;

// A code with a known text is followed by eight padded hex digits, so 5 ends in (0x00000005). One
// without a text is printed unpadded: 0x80070000 | 9999 appears as 8007270f.
TEST(ErrorText, CodeTexts) {
  ClearExtendedError();
  struct Row {
    uint32_t code;
    std::string want;
  } rows[] = {
      {0x80070005, "Access is denied.\r\n (0x80070005)"},
      {5, "Access is denied.\r\n (0x00000005)"},
      {0x80072030, "There is no such object on the server.\r\n (0x80072030)"},
      {0x80004005, "Unspecified error\r\n (0x80004005)"},
      {0x8000500D, "Error Code 8000500d was returned."},
      {0x12345, "Error Code 12345 was returned."},
      {0x80070000 | 9999, "Error Code 8007270f was returned."},  // Win32 facility, no text
      {0x800704C9, "The remote computer refused the network connection.\r\n (0x800704c9)"},
  };
  for (const Row& r : rows) EXPECT_EQ(GetErrorText(r.code), r.want) << std::hex << r.code;
}

TEST(ErrorText, ExtendedErrorOnlyWithTextAndNotCode13) {
  SetExtendedError(8240, "0000208D: no such object");
  EXPECT_EQ(GetErrorText(0x8000500D),
            "Error Code 8000500d was returned.\r\n\r\nExtended Error Data: LDAP Provider, 0000208D: no such object");
  // Code 13 drops the extended part although a text is present; the case after it has an accepted
  // code but an empty text.
  SetExtendedError(13, "invalid data");
  EXPECT_EQ(GetErrorText(0x8000500D), "Error Code 8000500d was returned.");
  SetExtendedError(8240, "");
  EXPECT_EQ(GetErrorText(0x8000500D), "Error Code 8000500d was returned.");
  ClearExtendedError();
}

TEST(ErrorText, ReportForm) {
  ClearExtendedError();
  const std::string op = "An error was encountered when attempting to read 100% of X.  Reason.";
  EXPECT_EQ(ComposeDirectoryError(0, op, advice::kGatewayCannotBeSaved),
            op + "\r\n\r\n" + advice::kGatewayCannotBeSaved)
      << "code 0: no error text and no two blanks";
  EXPECT_EQ(ComposeDirectoryError(0x80070005, op, nullptr), op + "  Access is denied.\r\n (0x80070005)");
  // The two blanks before the error text stay even when the operation text is empty.
  EXPECT_EQ(ComposeDirectoryError(0x8000500D, "", advice::kDeviceCannotBeCreated),
            std::string("  Error Code 8000500d was returned.\r\n\r\n") + advice::kDeviceCannotBeCreated);
}

}  // namespace
