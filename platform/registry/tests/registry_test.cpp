/*
 * Exercises the registry at three levels: the RegKey calls, the in-memory KeyNode tree with its
 * parser, and the JSON hive files on disk. Tests that use RegKey first build a TempRoot, since the
 * hive files lie in its registry directory. Some tests go around RegKey and read or overwrite a
 * hive file themselves, which separates what is stored from what this process has cached. One test
 * forks writers to check that changes made by several processes and threads are all kept.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/store_format.h"
#include "tests/support/temp_root.h"

namespace qvnx::registry {
namespace {

namespace fs = std::filesystem;
using qvnx::testing::TempRoot;

// Holds each byte value from 0 to 255 once. It must stay above kValues, which copies it: objects
// at namespace scope in one source file are initialized in the order of their definitions, so a
// later definition would still be unconstructed at the time of the copy.
const std::string kBinaryAll = [] {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}();

// `label` doubles as the name under which the value is stored, so two labels that differ only in
// case would overwrite each other.
struct ValueCase {
  const char* label;
  RegValue value;
};

// Every type, with the bytes that are easy to lose: Windows-1252 letters, the undefined bytes, NULs,
// and data that does not fit the readable form of its type.
const ValueCase kValues[] = {
    {"sz", {REG_SZ, "From %f Sub:%s Msg:%m"}},
    {"sz cp1252", {REG_SZ, "caf\xE9 \x80 \x81\x8D\x8F\x90\x9D \xFF"}},
    {"sz empty", {REG_SZ, ""}},
    {"sz embedded nul", {REG_SZ, std::string("a\0b", 3)}},
    {"expand sz", {REG_EXPAND_SZ, "%SystemRoot%\\qvnx"}},
    {"dword", DwordValue(0xC00003E9)},
    {"multi sz", MultiStringValue({"msexchangesa", "msexchangeis", "d\xE9j\xE0"})},
    {"multi sz empty", MultiStringValue({})},
    {"multi sz unterminated", {REG_MULTI_SZ, std::string("a\0b", 3)}},
    {"binary", {REG_BINARY, kBinaryAll}},
    {"none", {REG_NONE, std::string("\x01\x00", 2)}},
    {"other type", {11, std::string(8, '\x7F')}},
};

TEST(Registry, EveryValueTypeSurvivesTheStore) {
  TempRoot root;
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Values"), ERROR_SUCCESS);
  // Each value goes into the same key, so the file read below has to hold all the types side by
  // side.
  for (const auto& c : kValues) ASSERT_EQ(key.SetValue(c.label, c.value), ERROR_SUCCESS) << c.label;

  // What the file holds, parsed without the process's cache.
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(root.path() / "registry" / "HKLM.json", text));
  detail::KeyNode tree;
  ASSERT_TRUE(detail::ParseHive(text, tree));
  // The path is given as separate names, one per level, and not joined by backslashes.
  const detail::KeyNode* stored = detail::FindKey(tree, {"SOFTWARE", "Quorvane", "Values"});
  ASSERT_NE(stored, nullptr);
  for (const auto& c : kValues) {
    const RegValue* v = stored->FindValue(c.label);
    ASSERT_NE(v, nullptr) << c.label;
    // The type is compared as well as the data, since the file may write a value in the readable
    // form of its type or as plain hex, and both have to come back unchanged.
    EXPECT_EQ(v->type, c.value.type) << c.label;
    EXPECT_EQ(v->data, c.value.data) << c.label;
  }
}

TEST(Registry, TypedReadersAndTheirMismatches) {
  TempRoot root;
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Parameters"),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Debug", 0x200), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("Path", "%ROOT%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
  // The explicit length 5 keeps the NUL and the letters after it in the stored data. QueryString
  // is expected to stop at that NUL and return "ab".
  ASSERT_EQ(key.SetValue("Cut", RegValue{REG_SZ, std::string("ab\0cd", 5)}), ERROR_SUCCESS);
  ASSERT_EQ(key.SetMultiString("List", {"a", "b"}), ERROR_SUCCESS);
  // Without the length 2 the string constructor would stop at the leading NUL and store nothing.
  ASSERT_EQ(key.SetBinary("Blob", std::string("\0\1", 2)), ERROR_SUCCESS);

  uint32_t dw = 0;
  std::string s;
  std::vector<std::string> list;
  // The readers are called with other spellings than the writers used ("debug" for Debug, "PATH"
  // for Path), so the typed calls are held to the same rule for names.
  EXPECT_EQ(key.QueryDword("debug", dw), ERROR_SUCCESS);
  EXPECT_EQ(dw, 0x200u);
  EXPECT_EQ(key.QueryString("PATH", s), ERROR_SUCCESS);
  EXPECT_EQ(s, "%ROOT%\\x");
  EXPECT_EQ(key.QueryString("Cut", s), ERROR_SUCCESS);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(key.QueryMultiString("List", list), ERROR_SUCCESS);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(key.QueryBinary("Blob", s), ERROR_SUCCESS);
  EXPECT_EQ(s, std::string("\0\1", 2));

  // A value of the wrong type gives ERROR_INVALID_DATA, while an absent one gives
  // ERROR_FILE_NOT_FOUND. Callers can thus tell a bad setting from a missing one.
  EXPECT_EQ(key.QueryDword("Path", dw), ERROR_INVALID_DATA);
  EXPECT_EQ(key.QueryString("Debug", s), ERROR_INVALID_DATA);
  EXPECT_EQ(key.QueryMultiString("Path", list), ERROR_INVALID_DATA);
  EXPECT_EQ(key.QueryBinary("Debug", s), ERROR_INVALID_DATA);
  EXPECT_EQ(key.QueryDword("Missing", dw), ERROR_FILE_NOT_FOUND);
  // Writes are checked too: "abc" has three bytes, one short of a REG_DWORD, and SetString does
  // not accept a type that is not text.
  EXPECT_EQ(key.SetValue("Short", RegValue{REG_DWORD, "abc"}), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key.SetString("Wrong", "x", REG_DWORD), ERROR_INVALID_PARAMETER);
}

TEST(Registry, NamesIgnoreCaseButKeepTheirFirstSpelling) {
  TempRoot root;
  RegKey key;
  bool created = false;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "Software\\Quorvane", &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  // The other case and the trailing backslash still name the existing key, so `created` turns
  // false and path() returns the first spelling, not the one asked for.
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "SOFTWARE\\QUORVANE\\", &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(key.path(), "Software\\Quorvane");
  ASSERT_EQ(key.SetDword("Debug", 1), ERROR_SUCCESS);
  // DEBUG replaces the data of Debug, which leaves two values. They are listed in the order in
  // which they were first set, so Debug comes before Alpha.
  ASSERT_EQ(key.SetDword("DEBUG", 2), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Alpha", 3), ERROR_SUCCESS);
  std::vector<std::pair<std::string, RegValue>> values;
  ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].first, "Debug");
  EXPECT_EQ(values[0].second.data, DwordValue(2).data);
  EXPECT_EQ(values[1].first, "Alpha");

  RegKey sub;
  // A subkey path may have several parts, and the missing Zeta is made on the way to Inner.
  ASSERT_EQ(key.CreateSubKey("Zeta\\Inner", sub), ERROR_SUCCESS);
  ASSERT_EQ(key.CreateSubKey("Beta", sub), ERROR_SUCCESS);
  EXPECT_EQ(sub.path(), "Software\\Quorvane\\Beta");
  ASSERT_EQ(key.OpenSubKey("zeta\\INNER", sub), ERROR_SUCCESS);
  EXPECT_EQ(sub.path(), "Software\\Quorvane\\Zeta\\Inner");
  std::vector<std::string> subkeys;
  ASSERT_EQ(key.EnumSubKeys(subkeys), ERROR_SUCCESS);
  // Inner is missing from the list because only direct children are listed, and Zeta stays ahead
  // of Beta because it was created first.
  EXPECT_EQ(subkeys, (std::vector<std::string>{"Zeta", "Beta"}));

  // The hives are separate stores.
  EXPECT_EQ(key.Open(Hive::kClassesRoot, "Software\\Quorvane"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, KeyErrors) {
  TempRoot root;
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "A\\B\\C"), ERROR_SUCCESS);
  // The calls run while the array is being built, in the order written, so `got` already holds
  // results when the loop starts. The refused deletions must leave A\B\C in place for the steps
  // after the table.
  struct {
    const char* label;
    uint32_t got;
    uint32_t want;
  } const cases[] = {
      {"open missing", RegKey().Open(Hive::kLocalMachine, "A\\X"), ERROR_FILE_NOT_FOUND},
      {"leading backslash", RegKey().Open(Hive::kLocalMachine, "\\A"), ERROR_INVALID_PARAMETER},
      {"empty name", RegKey().Create(Hive::kLocalMachine, "A\\\\B"), ERROR_INVALID_PARAMETER},
      {"long name", RegKey().Create(Hive::kLocalMachine, std::string(256, 'n')), ERROR_INVALID_PARAMETER},
      {"tab in a new name", RegKey().Create(Hive::kLocalMachine, "A\\B\\C\\x\ty"), ERROR_INVALID_PARAMETER},
      {"line feed in a new name", RegKey().Create(Hive::kLocalMachine, "N\nA\\B"), ERROR_INVALID_PARAMETER},
      {"escape in a new subkey", [&] { RegKey sub; return key.CreateSubKey("ok\\\x1b]0;t", sub); }(),
       ERROR_INVALID_PARAMETER},
      {"delete key with subkeys", DeleteKey(Hive::kLocalMachine, "A\\B"), ERROR_ACCESS_DENIED},
      {"delete hive root", DeleteTree(Hive::kLocalMachine, ""), ERROR_INVALID_PARAMETER},
      {"delete missing tree", DeleteTree(Hive::kLocalMachine, "A\\X"), ERROR_FILE_NOT_FOUND},
      {"closed key", RegKey().SetDword("x", 1), ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
  // `key` is still A\B\C. Had the refused "ok\..." path been created part by part, the subkey ok
  // would show up here.
  std::vector<std::string> made;
  ASSERT_EQ(key.EnumSubKeys(made), ERROR_SUCCESS);
  EXPECT_TRUE(made.empty()) << "a refused name creates none of the keys before it";

  // The key is deleted by path while `key` is still open on it. The open object must then report
  // ERROR_KEY_DELETED for reads, writes and new subkeys, and not bring the key back.
  ASSERT_EQ(DeleteKey(Hive::kLocalMachine, "a\\b\\c"), ERROR_SUCCESS);
  uint32_t dw;
  EXPECT_EQ(key.QueryDword("x", dw), ERROR_KEY_DELETED);
  EXPECT_EQ(key.SetDword("x", 1), ERROR_KEY_DELETED);
  RegKey sub;
  EXPECT_EQ(key.CreateSubKey("D", sub), ERROR_KEY_DELETED);
  // Creating the path again makes C anew along with D, which gives DeleteTree several levels to
  // remove.
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "A\\B\\C\\D"), ERROR_SUCCESS);
  ASSERT_EQ(DeleteTree(Hive::kLocalMachine, "A"), ERROR_SUCCESS);
  EXPECT_EQ(RegKey().Open(Hive::kLocalMachine, "A"), ERROR_FILE_NOT_FOUND);
  // An empty path means the root of the hive, which can be opened even when no keys are left in
  // it.
  EXPECT_EQ(RegKey().Open(Hive::kLocalMachine, ""), ERROR_SUCCESS);
}

TEST(Registry, DamagedStoreIsReportedAndNeverOverwritten) {
  TempRoot root;
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "Software"), ERROR_SUCCESS);
  fs::path file = root.path() / "registry" / "HKLM.json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the store must be readable and
  // writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The text breaks off inside the "root" entry, like a file that was only partly written.
  ASSERT_TRUE(base::WriteFileAtomic(file, "{\"format\": \"qvnx-registry 1\", \"root\": [", 0600));
  // `key` was opened while the file was still good, so this write has to notice the damage by
  // itself. It must fail and not save a cached tree over the broken file.
  EXPECT_EQ(key.SetDword("x", 1), ERROR_CANTREAD);
  EXPECT_EQ(RegKey().Open(Hive::kLocalMachine, "Software"), ERROR_CANTREAD);
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(file, text));
  EXPECT_EQ(text, "{\"format\": \"qvnx-registry 1\", \"root\": [");
  // The other hive is unaffected.
  EXPECT_EQ(RegKey().Create(Hive::kClassesRoot, "CLSID"), ERROR_SUCCESS);
}

// Names are found without regard to case after any mix of additions and removals, and a hive file
// with two subkeys or values of one name (in any case) keeps the first value and reads as damaged.
TEST(Registry, KeysAndValuesAreFoundByNameAfterRemovals) {
  detail::KeyNode node;
  // Each name gets both a subkey and a value, so the removals below can show that the two are
  // looked up independently.
  for (const char* n : {"Alpha", "Beta", "Gamma", "Delta"}) {
    node.AddSubKey(n);
    node.SetValue(n, RegValue{REG_SZ, n});
  }
  // Different names are removed from the two lists: Beta loses its subkey and Alpha its value. The
  // entries behind them move up, which a lookup by name has to allow for.
  ASSERT_TRUE(node.RemoveSubKey("BETA") && node.RemoveValue("alpha"));
  EXPECT_FALSE(node.RemoveSubKey("beta") || node.RemoveValue("ALPHA"));
  node.SetValue("GAMMA", RegValue{REG_SZ, "again"});
  struct {
    const char* name;
    const char* key;    // the subkey found, or nullptr
    const char* value;  // its value's data, or nullptr
  } const cases[] = {{"alpha", "Alpha", nullptr}, {"beta", nullptr, "Beta"}, {"gamma", "Gamma", "again"},
                     {"DELTA", "Delta", "Delta"}, {"epsilon", nullptr, nullptr}};
  for (const auto& c : cases) {
    // A null result is turned into "(none)", so found and missing entries can be compared by one
    // string check.
    const detail::KeyNode* k = node.FindSubKey(c.name);
    EXPECT_EQ(k ? k->name : std::string("(none)"), c.key ? c.key : "(none)") << c.name;
    const RegValue* v = node.FindValue(c.name);
    EXPECT_EQ(v ? v->data : std::string("(none)"), c.value ? c.value : "(none)") << c.name;
  }
  // After Alpha went, the values are Beta, Gamma and Delta. Setting GAMMA changes the data of the
  // second one and adds no fourth.
  EXPECT_EQ(node.values.size(), 3u);
  EXPECT_EQ(node.values[1].first, "Gamma") << "a value set again keeps its name and place";

  const std::string twice = R"({"format": "qvnx-registry 1", "root": {"name": "", "keys": [{"name": "k"}, {"name": "K"}]}})";
  EXPECT_FALSE(detail::ParseHive(twice, node));
}

// A hive file whose root has a chain of `levels` keys named "k" below it.
std::string NestedHive(size_t levels) {
  // The root object is left open here. Each level opens a "keys" list with one object in it, the
  // second loop closes them in turn, and the final braces close the root and the document.
  std::string text = R"({"format": "qvnx-registry 1", "root": {"name": "")";
  for (size_t i = 0; i < levels; ++i) text += R"(, "keys": [{"name": "k")";
  for (size_t i = 0; i < levels; ++i) text += "}]";
  return text + "}}";
}

// Counts from 1 because the first k is already there: 3 levels give k\k\k. `levels` must be at
// least 1, since 0 would also give "k".
std::string NestedPath(size_t levels) {
  std::string path = "k";
  for (size_t i = 1; i < levels; ++i) path += "\\k";
  return path;
}

// Keys nest at most 512 deep: a hive file with deeper keys (here 20,000, which overflowed the stack of
// the reader) is damaged like any other, and no call creates a key deeper than that.
TEST(Registry, KeysNestAtMostTheDepthLimit) {
  detail::KeyNode node;
  // The limit itself must be accepted and the next level refused, which fixes the boundary
  // exactly.
  EXPECT_TRUE(detail::ParseHive(NestedHive(detail::kMaxKeyDepth), node));
  for (size_t levels : {detail::kMaxKeyDepth + 1, size_t{20000}}) EXPECT_FALSE(detail::ParseHive(NestedHive(levels), node));

  TempRoot root;
  RegKey deepest;
  ASSERT_EQ(deepest.Create(Hive::kLocalMachine, NestedPath(detail::kMaxKeyDepth)), ERROR_SUCCESS);
  RegKey key;
  EXPECT_EQ(key.Create(Hive::kLocalMachine, NestedPath(detail::kMaxKeyDepth + 1)), ERROR_INVALID_PARAMETER);
  // Depth is counted from the root of the hive and not from the key the call starts at, so even a
  // single further level is refused here.
  EXPECT_EQ(deepest.CreateSubKey("k", key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegKey().Open(Hive::kLocalMachine, NestedPath(detail::kMaxKeyDepth)), ERROR_SUCCESS);

  ASSERT_TRUE(base::WriteFileAtomic(root.path() / "registry" / "HKLM.json", NestedHive(20000), 0600));
  // The key k lies at the first level, yet it cannot be opened: too deep a chain makes the whole
  // file unreadable, not just its lower part.
  EXPECT_EQ(RegKey().Open(Hive::kLocalMachine, "k"), ERROR_CANTREAD);
}

// Two processes, each with two threads, add values to one key at the same time; every value must be
// there afterwards, and this process (whose cache predates the writers) must see them.
TEST(Registry, ConcurrentWritersFromTwoProcessesLoseNothing) {
  TempRoot root;
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "SOFTWARE\\Shared"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Seed", 1), ERROR_SUCCESS);
  constexpr int kPerThread = 60;
  // Opens its own RegKey, so the threads share no key object. Names such as q1_59 combine process,
  // thread and counter, so no two writers set the same value and a lost update shows up as a
  // missing name.
  auto writer = [&](char proc, int thread) {
    RegKey k;
    if (k.Open(Hive::kLocalMachine, "software\\shared") != ERROR_SUCCESS) return false;
    for (int i = 0; i < kPerThread; ++i) {
      std::string name = std::string(1, proc) + std::to_string(thread) + "_" + std::to_string(i);
      if (k.SetDword(name, static_cast<uint32_t>(i)) != ERROR_SUCCESS) return false;
    }
    return true;
  };
  std::vector<pid_t> children;
  for (char proc : {'p', 'q'}) {
    // This test starts its threads in the children after the fork, because a forked child gets
    // only the calling thread and could be left with a lock that another thread held.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each thread reports through its own variable, and both are read after the joins. The child
      // then leaves with _exit, so it neither removes the temporary root that the parent still
      // uses nor runs the rest of the tests.
      bool ok0 = false, ok1 = false;
      std::thread t0([&] { ok0 = writer(proc, 0); });
      std::thread t1([&] { ok1 = writer(proc, 1); });
      t0.join();
      t1.join();
      ::_exit(ok0 && ok1 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::pair<std::string, RegValue>> values;
  ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
  // The seed plus 2 processes times 2 threads times 60 values makes 241.
  EXPECT_EQ(values.size(), 1u + 2 * 2 * kPerThread);
  uint32_t dw = 0;
  // The upper-case Q finds q1_59, the last value written by the second thread of the second
  // process.
  EXPECT_EQ(key.QueryDword("Q1_59", dw), ERROR_SUCCESS);
  EXPECT_EQ(dw, 59u);
  // Only the two hive files and their lock files remain: no temp files left behind.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(root.path() / "registry")) {
    (void)e;
    ++files;
  }
  // Only the local-machine hive is used under this root, so a third entry would be something left
  // behind by a write.
  EXPECT_EQ(files, 2u);
}

TEST(Registry, KeyPathsAndMultiStrings) {
  struct {
    const char* full;
    bool ok;
    Hive hive;
    const char* path;
  } const paths[] = {
      {"HKLM\\SYSTEM\\CurrentControlSet", true, Hive::kLocalMachine, "SYSTEM\\CurrentControlSet"},
      {"hkey_local_machine\\Software", true, Hive::kLocalMachine, "Software"},
      {"HKCR\\CLSID", true, Hive::kClassesRoot, "CLSID"},
      {"HKEY_CLASSES_ROOT", true, Hive::kClassesRoot, ""},
      {"HKCU\\Software", false, Hive::kLocalMachine, ""},
      {"HKLMX\\Software", false, Hive::kLocalMachine, ""},
  };
  // HKLMX is there to show that the root name has to match as a whole and not just by its first
  // letters.
  for (const auto& c : paths) {
    Hive hive = Hive::kLocalMachine;
    std::string path;
    ASSERT_EQ(ParseKeyPath(c.full, hive, path), c.ok) << c.full;
    // For a refused path `hive` and `path` are not compared, so the values in those rows are only
    // fillers.
    if (!c.ok) continue;
    EXPECT_EQ(hive, c.hive) << c.full;
    EXPECT_EQ(path, c.path) << c.full;
  }

  // The lengths are explicit because the data contains NULs. An empty string ends the list, so "b"
  // is dropped in the last row, whereas a last string without its NUL is still returned in the
  // third.
  struct {
    std::string data;
    std::vector<std::string> want;
  } const multi[] = {
      {std::string("a\0bc\0\0", 6), {"a", "bc"}},
      {std::string("\0", 1), {}},
      {std::string("a\0b", 3), {"a", "b"}},
      {std::string("a\0\0b\0\0", 6), {"a"}},
  };
  for (const auto& c : multi) EXPECT_EQ(SplitMultiString(c.data), c.want);
}

}  // namespace
}  // namespace qvnx::registry
