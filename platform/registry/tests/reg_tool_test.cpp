/*
 * Drives the registry command-line tool, mostly in process through RunRegTool with string streams
 * and once as a real program. The tests add, query and delete keys, then check the exit status,
 * the printed text and the error text. Where the tool's own output would not be enough proof, the
 * stored value is read back through RegKey instead. A TempRoot is built at the top of each test,
 * before the first command, because the tool and the direct reads both work on the store under
 * that root.
 */
#include "platform/registry/tools/reg_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace qvnx::registry {
namespace {

using qvnx::testing::TempRoot;

// The two streams are kept apart because questions and results go to `out`, while error text goes
// to `err`.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// A null `answer` is passed on as a null input stream, which the tool takes as "no terminal": it
// then refuses to ask and demands /f. A non-null answer becomes the reply that the tool reads.
ToolRun Reg(const std::vector<std::string>& args, const char* answer = nullptr) {
  std::ostringstream out, err;
  std::istringstream in(answer ? answer : "");
  int status = RunRegTool(args, out, err, answer ? &in : nullptr);
  return {status, out.str(), err.str()};
}

// Reads the store without the tool, so a mistake shared by the tool's add and query cannot hide.
// It uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
// after a failure the caller gets whatever `v` then holds.
RegValue Stored(const std::string& path, const std::string& name) {
  RegKey key;
  RegValue v;
  EXPECT_EQ(key.Open(Hive::kLocalMachine, path), ERROR_SUCCESS);
  EXPECT_EQ(key.QueryValue(name, v), ERROR_SUCCESS);
  return v;
}

// The DATA column of a query's value line "    NAME    TYPE    DATA".
std::string QueriedData(const std::string& key, const std::string& name, const std::string& type) {
  ToolRun r = Reg({"query", key, "/v", name});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string prefix = "    " + name + "    " + type + "    ";
  // The leading line feed ties the match to the start of a line, so the same text further along a
  // line is not taken for the value's own entry.
  size_t at = r.out.find("\n" + prefix);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no line for " << name << " in:\n" << r.out;
    return {};
  }
  // `at` is the position of the line feed, hence the extra 1. For V0 of type REG_SZ the prefix has
  // 4+2+4+6+4 = 20 characters, so the data starts at `at` + 21 and runs to the next line feed.
  size_t start = at + 1 + prefix.size();
  return r.out.substr(start, r.out.find('\n', start) - start);
}

TEST(RegTool, EveryTypeRoundTrips) {
  TempRoot root;
  // `data` and `printed` are UTF-8 text as typed and shown, while `want` holds the stored bytes in
  // Windows-1252. The accented letter therefore goes in as C3 A9, is stored as the single byte E9
  // and is printed as C3 A9 again.
  struct {
    const char* type;
    std::string data;
    RegValue want;
    std::string printed;
  } const cases[] = {
      {"REG_SZ", "From %f Sub:%s Msg:%m", {REG_SZ, "From %f Sub:%s Msg:%m"}, "From %f Sub:%s Msg:%m"},
      {"REG_SZ", "caf\xC3\xA9", {REG_SZ, "caf\xE9"}, "caf\xC3\xA9"},
      {"REG_EXPAND_SZ", "%QVNX_ROOT%\\program", {REG_EXPAND_SZ, "%QVNX_ROOT%\\program"}, "%QVNX_ROOT%\\program"},
      {"REG_DWORD", "512", DwordValue(512), "0x200"},
      {"REG_DWORD", "0xFFFFFFFF", DwordValue(0xFFFFFFFF), "0xffffffff"},
      {"REG_MULTI_SZ", "msexchangesa\\0msexchangeis\\0", MultiStringValue({"msexchangesa", "msexchangeis"}),
       "msexchangesa\\0msexchangeis"},
      {"REG_BINARY", "00ff10Ab", {REG_BINARY, std::string("\x00\xff\x10\xab", 4)}, "00FF10AB"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh name per case (V0, V1, ...) means that the first add meets no existing value and
    // needs no /f.
    std::string name = "V" + std::to_string(n++);
    ToolRun add = Reg({"add", "HKLM\\Software\\Tool", "/v", name, "/t", c.type, "/d", c.data});
    ASSERT_EQ(add.status, 0) << name << ": " << add.err;
    EXPECT_EQ(add.out, "The operation completed successfully.\n");
    RegValue got = Stored("Software\\Tool", name);
    EXPECT_EQ(got.type, c.want.type) << name;
    EXPECT_EQ(got.data, c.want.data) << name;
    // The long root name and the lower-case path must lead to the same key that was added as
    // HKLM\Software\Tool.
    std::string printed = QueriedData("HKEY_LOCAL_MACHINE\\software\\tool", name, c.type);
    EXPECT_EQ(printed, c.printed) << name;
    // What query prints is what add takes.
    ASSERT_EQ(Reg({"add", "HKLM\\Software\\Tool", "/v", name, "/t", c.type, "/d", printed, "/f"}).status, 0);
    EXPECT_EQ(Stored("Software\\Tool", name).data, c.want.data) << name;
  }
  // With /s the one character # replaces the default two-character separator, so a#b is split into
  // the strings a and b.
  ToolRun sep = Reg({"add", "HKLM\\Software\\Tool", "/v", "Sep", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#b"});
  ASSERT_EQ(sep.status, 0) << sep.err;
  EXPECT_EQ(Stored("Software\\Tool", "Sep").data, MultiStringValue({"a", "b"}).data);
  // The value set with /ve has an empty name, which the query shows as (Default). The key has no
  // subkeys, so the output ends with the blank line that follows the values.
  ASSERT_EQ(Reg({"add", "HKCR\\CLSID\\{X}", "/ve", "/d", "QuorvaneEX Gateway Class"}).status, 0);
  ToolRun q = Reg({"query", "HKCR\\CLSID\\{X}"});
  EXPECT_EQ(q.out, "\nHKEY_CLASSES_ROOT\\CLSID\\{X}\n    (Default)    REG_SZ    QuorvaneEX Gateway Class\n\n");
}

TEST(RegTool, QueryListsValuesThenSubkeys) {
  TempRoot root;
  // Adding to Parameters first creates S and Q on the way. Parameters is thus older than Enum, and
  // the expected listing shows subkeys in order of creation, not of the alphabet.
  ASSERT_EQ(Reg({"add", "HKLM\\S\\Q\\Parameters", "/v", "Debug", "/t", "REG_DWORD", "/d", "0x200"}).status, 0);
  ASSERT_EQ(Reg({"add", "HKLM\\S\\Q", "/v", "Start", "/t", "REG_DWORD", "/d", "2"}).status, 0);
  ASSERT_EQ(Reg({"add", "HKLM\\S\\Q\\Enum"}).status, 0);
  // The lower-case query must print the spelling that was used when the keys were created.
  ToolRun r = Reg({"query", "hklm\\s\\q"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\S\\Q\n"
            "    Start    REG_DWORD    0x2\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\S\\Q\\Parameters\n"
            "HKEY_LOCAL_MACHINE\\S\\Q\\Enum\n");
}

TEST(RegTool, FailuresExitOneWithAMessageAndChangeNothing) {
  TempRoot root;
  ASSERT_EQ(Reg({"add", "HKLM\\K", "/v", "V", "/d", "old"}).status, 0);
  // Apart from the overwrite case, the add cases aim at K2, which does not exist. One look for K2
  // after the loop then shows that none of them created a key before failing.
  struct {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {"no args", {}, "Invalid syntax"},
      {"unknown verb", {"copy", "HKLM\\K"}, "Invalid syntax"},
      {"unknown switch", {"query", "HKLM\\K", "/x"}, "Invalid syntax"},
      {"missing /v name", {"query", "HKLM\\K", "/v"}, "Invalid syntax"},
      {"other root", {"query", "HKCU\\K"}, "must start with HKLM\\ or HKCR\\"},
      {"missing key", {"query", "HKLM\\Nope"}, "unable to find"},
      {"missing value", {"query", "HKLM\\K", "/v", "Nope"}, "unable to find"},
      {"bad dword", {"add", "HKLM\\K2", "/v", "D", "/t", "REG_DWORD", "/d", "12x"}, "Invalid value for REG_DWORD"},
      {"empty dword", {"add", "HKLM\\K2", "/v", "D", "/t", "REG_DWORD", "/d", ""}, "Invalid value for REG_DWORD: \"\""},
      {"bare 0x dword", {"add", "HKLM\\K2", "/v", "D", "/t", "REG_DWORD", "/d", "0x"}, "Invalid value for REG_DWORD"},
      {"tab in key name", {"add", "HKLM\\K2\\A\tB"}, "Invalid key or value name"},
      {"line feed in key name", {"add", "HKLM\\K2\\A\nB", "/v", "V", "/d", "x"}, "Invalid key or value name"},
      {"escape in key name", {"add", "HKLM\\K2\\\x1b[2J"}, "Invalid key or value name"},
      {"carriage return in key name", {"add", "HKLM\\K2\r"}, "Invalid key or value name"},
      {"dword range", {"add", "HKLM\\K2", "/v", "D", "/t", "REG_DWORD", "/d", "4294967296"}, "out of range"},
      {"odd binary", {"add", "HKLM\\K2", "/v", "B", "/t", "REG_BINARY", "/d", "abc"}, "pairs of hex digits"},
      {"bad binary", {"add", "HKLM\\K2", "/v", "B", "/t", "REG_BINARY", "/d", "0g"}, "Invalid hex digits"},
      {"empty multi string", {"add", "HKLM\\K2", "/v", "M", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"}, "empty string"},
      {"unknown type", {"add", "HKLM\\K2", "/v", "T", "/t", "REG_QWORD", "/d", "1"}, "Invalid type"},
      {"overwrite without /f", {"add", "HKLM\\K", "/v", "V", "/d", "new"}, "give /f"},
      {"delete without /f", {"delete", "HKLM\\K"}, "give /f"},
      {"delete missing value", {"delete", "HKLM\\K", "/v", "Nope", "/f"}, "unable to find"},
      {"delete hive root", {"delete", "HKLM", "/f"}, "root of a hive"},
  };
  for (const auto& c : cases) {
    // No answer is given, so the overwrite and delete cases without /f must fail with the request
    // for /f and not wait for a reply.
    ToolRun r = Reg(c.args);
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << c.label << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.label << ": " << r.err;
  }
  EXPECT_EQ(Stored("K", "V").data, "old");
  EXPECT_NE(RegKey().Open(Hive::kLocalMachine, "K2"), ERROR_SUCCESS);
  // A REG_DWORD given without /d is 0, as reg.exe stores it.
  ASSERT_EQ(Reg({"add", "HKLM\\K", "/v", "Zero", "/t", "REG_DWORD"}).status, 0);
  EXPECT_EQ(Stored("K", "Zero").data, DwordValue(0).data);
}

// A key with 60,000 subkeys, as a generated hive file: the store reads it and the tool lists and finds
// them (each name was once looked up among all that came before it: about ten seconds per query).
TEST(RegTool, QueryOfAKeyWithSixtyThousandSubkeys) {
  TempRoot root;
  constexpr int kSubkeys = 60'000;
  // Starting at 100000 gives each name six digits, from Device100000 to Device159999.
  auto name = [](int i) { return "Device" + std::to_string(100000 + i); };
  std::string hive = R"({"format": "qvnx-registry 1", "root": {"name": "", "keys": [{"name": "Big", "keys": [)";
  // The comma goes before each entry except the first, which keeps the list valid JSON.
  for (int i = 0; i < kSubkeys; ++i) hive += (i ? R"(,{"name": ")" : R"({"name": ")") + name(i) + R"("})";
  hive += "]}]}}";
  ASSERT_EQ(RegKey().Create(Hive::kLocalMachine, "Seed"), ERROR_SUCCESS);  // makes the store's directory
  // This process has already used the hive through the Seed call, so the queries below succeed
  // only if the store notices that the file was replaced.
  ASSERT_TRUE(base::WriteFileAtomic(root.path() / "registry" / "HKLM.json", hive, 0600));

  ToolRun all = Reg({"query", "HKLM\\Big"});
  ASSERT_EQ(all.status, 0) << all.err;
  // Three lines come on top of the subkeys: the blank first line, the key's own name and the blank
  // line after its (absent) values. That makes 60,003.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), kSubkeys + 3);
  EXPECT_TRUE(all.out.ends_with("HKEY_LOCAL_MACHINE\\Big\\" + name(kSubkeys - 1) + "\n"));
  // The last name is the farthest from the start of the list, and its lower-case form also makes
  // the lookup ignore case.
  ToolRun one = Reg({"query", "HKLM\\big\\" + base::ToLower(name(kSubkeys - 1))});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "\nHKEY_LOCAL_MACHINE\\Big\\" + name(kSubkeys - 1) + "\n\n");
}

TEST(RegTool, AsksBeforeOverwritingOrDeleting) {
  TempRoot root;
  ASSERT_EQ(Reg({"add", "HKLM\\K\\Sub", "/v", "V", "/d", "old"}).status, 0);
  // Here a stream exists, so the question is asked and declined. This takes a different path from
  // the missing stream in the failure table, but also exits with 1.
  EXPECT_EQ(Reg({"add", "HKLM\\K\\Sub", "/v", "V", "/d", "new"}, "no\n").status, 1);
  EXPECT_EQ(Stored("K\\Sub", "V").data, "old");
  ToolRun yes = Reg({"add", "HKLM\\K\\Sub", "/v", "V", "/d", "new"}, "Yes\n");
  EXPECT_EQ(yes.status, 0);
  EXPECT_NE(yes.out.find("Value V exists, overwrite (Yes/No)?"), std::string::npos) << yes.out;
  EXPECT_EQ(Stored("K\\Sub", "V").data, "new");

  // The short answer y counts as well as Yes.
  EXPECT_EQ(Reg({"delete", "HKLM\\K\\Sub", "/v", "V"}, "y\n").status, 0);
  ASSERT_EQ(Reg({"add", "HKLM\\K\\Sub", "/v", "A", "/d", "1"}).status, 0);
  ASSERT_EQ(Reg({"add", "HKLM\\K\\Sub", "/v", "B", "/d", "2"}).status, 0);
  // /va empties the key but keeps it, which is why the key can still be opened below.
  EXPECT_EQ(Reg({"delete", "HKLM\\K\\Sub", "/va", "/f"}).status, 0);
  std::vector<std::pair<std::string, RegValue>> values;
  RegKey key;
  ASSERT_EQ(key.Open(Hive::kLocalMachine, "K\\Sub"), ERROR_SUCCESS);
  ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
  EXPECT_TRUE(values.empty());
  // K still has the subkey Sub, so this also shows that the tool removes a key together with what
  // is below it.
  EXPECT_EQ(Reg({"delete", "HKLM\\K", "/f"}).status, 0);
  EXPECT_EQ(RegKey().Open(Hive::kLocalMachine, "K"), ERROR_FILE_NOT_FOUND);
}

// The installed program: exit status and output through a real process.
TEST(RegTool, ProgramExitStatus) {
  TempRoot root;
  std::string tool = std::string(QVNX_BINARY_ROOT) + "/platform/registry/qvnx-reg";
  // The tool writes its "ERROR: " line to standard error, and the last check looks for it in
  // `output`, so that field has to cover both streams.
  auto run = [&](const std::vector<std::string>& args, std::string& out) {
    qvnx::testing::ProgramResult r = qvnx::testing::RunProgram(tool, args);
    out = r.output;
    return r.exit_code;
  };
  std::string out;
  EXPECT_EQ(run({"add", "HKLM\\SYSTEM\\X", "/v", "Debug", "/t", "REG_DWORD", "/d", "512", "/f"}, out), 0) << out;
  EXPECT_EQ(run({"query", "HKLM\\SYSTEM\\X", "/v", "Debug"}, out), 0) << out;
  EXPECT_NE(out.find("    Debug    REG_DWORD    0x200"), std::string::npos) << out;
  EXPECT_EQ(run({"query", "HKLM\\SYSTEM\\Y"}, out), 1);
  EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
}

}  // namespace
}  // namespace qvnx::registry
