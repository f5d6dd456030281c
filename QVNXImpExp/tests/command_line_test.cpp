/*
 * Pins how arguments become options and what the help text looks like. The parsing test is a
 * table: each row is parsed afresh and all five option members are compared, so a row also shows
 * which options must stay empty.
 */
#include <gtest/gtest.h>

#include "QVNXImpExp/command_line.h"

namespace {

// The arguments of one row and the options expected from them; the label names the row in a
// failure message.
struct Case {
  const char* label;
  std::vector<std::string> args;
  std::string file, addressType, server;
  CommandMode mode;
  bool help;
};

TEST(ParseImpExpOptions, OnePiecePerArgument) {
  // An option is a dash, a letter in either case and the rest of the same argument as its value.
  // So "-Export" is the letter E with "xport" ignored, and in "-F", "myfile.csv" the file stays
  // empty. After "-H" nothing more is read: "-Fb" and "-I" leave "a" and the export mode in place.
  const Case cases[] = {
      {"none", {}, "", "", "", CommandMode::kNone, false},
      {"export", {"-E", "-Fdevices.csv", "-APAGE"}, "devices.csv", "PAGE", "", CommandMode::kExport, false},
      {"lower-case letters, values keep their case", {"-i", "-fA.csv", "-apage", "-sSrv"}, "A.csv", "page", "Srv",
       CommandMode::kImport, false},
      {"the last mode letter wins", {"-E", "-Fx", "-APAGE", "-SSRV", "-I"}, "x", "PAGE", "SRV", CommandMode::kImport,
       false},
      {"a value after a mode letter is ignored", {"-Export", "-Convert"}, "", "", "", CommandMode::kConvert, false},
      {"a later value replaces, also an empty one", {"-Fa.csv", "-F", "-Xfoo"}, "", "", "",
       CommandMode::kClientExport, false},
      {"a value may hold - and / and blanks", {"-F/tmp/my-devices.csv", "-Smy-server", "-Aa b"}, "/tmp/my-devices.csv",
       "a b", "my-server", CommandMode::kNone, false},
      {"only - begins an option", {"/E", "/Fx.csv", "E", "x-Iy"}, "", "", "", CommandMode::kNone, false},
      {"a value in a separate argument is not the option's", {"-C", "-F", "myfile.csv"}, "", "", "",
       CommandMode::kConvert, false},
      {"help stops the reading", {"-E", "-Fa", "-H", "-Fb", "-I"}, "a", "", "", CommandMode::kExport, true},
      {"unknown letters and a bare dash are ignored", {"-Q", "-", "-Zzz", "-C"}, "", "", "", CommandMode::kConvert,
       false},
  };
  for (const Case& c : cases) {
    ImpExpOptions o = ParseImpExpOptions(c.args);
    EXPECT_EQ(o.FileOption, c.file) << c.label;
    EXPECT_EQ(o.AddressTypeOption, c.addressType) << c.label;
    EXPECT_EQ(o.ServerOption, c.server) << c.label;
    EXPECT_EQ(o.Mode, c.mode) << c.label;
    EXPECT_EQ(o.Help, c.help) << c.label;
  }
}

TEST(ImpExpHelpText, FourteenLinesEachEnded) {
  const std::string& text = ImpExpHelpText();
  // Blank lines count too, as each line break is counted.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
  EXPECT_TRUE(text.starts_with("-Aname  Address name\n"));
  EXPECT_NE(text.find("(required only for -I import\n        command and -X Quorvane 4 export command\n\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("QVNXImpExp -C -Fmyfile.csv\n\n"));
}

}  // namespace
