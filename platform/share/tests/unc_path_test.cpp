/*
 * Pins down the result code ParseUncPath gives for good and bad paths, and checks that a parsed
 * path formats back to the text it came from. The first test is a table, so a new case is one more
 * row. It looks at the code alone, while the second test reads the split parts and passes them on
 * to FormatUncPath.
 */
#include "platform/share/unc_path.h"

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"

namespace qvnx::share {
namespace {

struct ParseCase {
  const char* label;
  // A std::string, so that a row can hold a zero byte. The "nul byte" row passes its length, 15,
  // because a plain literal would end at the "x".
  std::string text;
  bool pattern;
  uint32_t want;
};

TEST(UncPath, RefusesHostileAndMalformedPaths) {
  // One letter over the limit of 63 for a label but far below 253 for the whole name, so only the
  // label check can refuse it.
  const std::string long_label(64, 'a');
  const ParseCase cases[] = {
      {"plain file", R"(\\SRV1\QuorvaneEX\Services.dat)", false, ERROR_SUCCESS},
      {"dotted host", R"(\\mail-1.example.org\QuorvaneEX\a\b.std)", false, ERROR_SUCCESS},
      {"ip literal", R"(\\10.0.0.1\QuorvaneEX\x)", false, ERROR_SUCCESS},
      {"share root", R"(\\srv\share)", false, ERROR_SUCCESS},
      {"empty path", "", false, ERROR_PATH_NOT_FOUND},
      {"drive path", R"(C:\Dir\Sub)", false, ERROR_INVALID_NAME},
      {"forward slashes", "//srv/share/x", false, ERROR_INVALID_NAME},
      {"slash in server", R"(\\srv/..\share\x)", false, ERROR_INVALID_NAME},
      {"empty server", R"(\\\QuorvaneEX\Services.dat)", false, ERROR_BAD_NETPATH},
      {"dot-dot server", R"(\\..\share\x)", false, ERROR_BAD_NETPATH},
      {"dot server", R"(\\.\share\x)", false, ERROR_BAD_NETPATH},
      {"hyphen first", R"(\\-srv\share\x)", false, ERROR_BAD_NETPATH},
      {"blank in server", R"(\\srv 1\share\x)", false, ERROR_BAD_NETPATH},
      {"empty label", R"(\\srv..example\share\x)", false, ERROR_BAD_NETPATH},
      {"label too long", "\\\\" + long_label + "\\share\\x", false, ERROR_BAD_NETPATH},
      {"no share", R"(\\srv)", false, ERROR_BAD_NET_NAME},
      {"dot-dot share", R"(\\srv\..\x)", false, ERROR_BAD_NET_NAME},
      {"dot-dot below share", R"(\\srv\share\..\x)", false, ERROR_INVALID_NAME},
      {"dot-dot deeper", R"(\\srv\share\a\..\..\x)", false, ERROR_INVALID_NAME},
      {"trailing backslash", R"(\\srv\share\)", false, ERROR_INVALID_NAME},
      {"empty component", R"(\\srv\share\a\\b)", false, ERROR_INVALID_NAME},
      {"colon", R"(\\srv\share\x:y)", false, ERROR_INVALID_NAME},
      {"control byte", "\\\\srv\\share\\x\ty", false, ERROR_INVALID_NAME},
      {"nul byte", std::string("\\\\srv\\share\\x\0y", 15), false, ERROR_INVALID_NAME},
      {"wildcard as name", R"(\\srv\share\*.std)", false, ERROR_INVALID_NAME},
      {"wildcard as pattern", R"(\\srv\share\*.std)", true, ERROR_SUCCESS},
      {"wildcard not last", R"(\\srv\share\*\x.std)", true, ERROR_INVALID_NAME},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the label tells which row failed.
  for (const ParseCase& c : cases) {
    UncPath path;
    EXPECT_EQ(ParseUncPath(c.text, path, c.pattern), c.want) << c.label;
  }
}

TEST(UncPath, SplitsAndFormatsBack) {
  UncPath path;
  // Mixed case on purpose: the parts must come back with their case unchanged.
  const std::string text = R"(\\SRV1\QuorvaneEX\sub\SERVICES.DAT)";
  ASSERT_EQ(ParseUncPath(text, path), ERROR_SUCCESS);
  EXPECT_EQ(path.server, "SRV1");
  EXPECT_EQ(path.share, "QuorvaneEX");
  EXPECT_EQ(path.names, (std::vector<std::string>{"sub", "SERVICES.DAT"}));
  EXPECT_EQ(FormatUncPath(path), text);
}

}  // namespace
}  // namespace qvnx::share
