// The console's help box: the file and topic named, and whether the file is installed.

#include "QVNXConsole/core/help_text.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_root.h"

namespace {

using qvnx::console::HelpBoxText;

// A topic is split at "::" into file and page, and the page loses its ".htm" ending. Without "::"
// the Topic line is left out. A missing file is named without its folder, an installed one with
// its full path.
TEST(HelpBoxText, NamesTheTopicAndSaysWhetherTheFileIsInstalled) {
  qvnx::testing::TempRoot root;
  const std::string installed = (root.path() / "QuorvaneEX.chm").string();
  // The temporary stream is closed at the end of this statement, so the file exists before any row
  // is checked.
  std::ofstream(installed) << "help";
  struct Row {
    std::string topic, want;
  } rows[] = {
      {"", "No help is available for this item."},
      {"QuorvaneEX.chm::General Tab (Connector Properties).htm",
       "No help file is installed: QuorvaneEX.chm is not on this computer.\n\nTopic: General Tab (Connector Properties)"},
      {"/nowhere/QuorvaneEX.chm", "No help file is installed: QuorvaneEX.chm is not on this computer."},
      {installed + "::Logging Tab.htm",
       "The help file " + installed + " is installed, but this console cannot show help files.\n\nTopic: Logging Tab"},
  };
  for (const Row& row : rows) EXPECT_EQ(HelpBoxText(row.topic), row.want) << row.topic;
}

}  // namespace
