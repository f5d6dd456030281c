/*
 * Exercises the registry routines by writing keys through them and reading the results back with
 * RegKey directly. Each test constructs its TempRoot before the first registry call. Read turns a
 * failed lookup into a marker string, so one string comparison covers both the stored value and
 * the reason for its absence.
 */
#include "common/registration/registry_keys.h"

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// The two markers keep a key that cannot be opened apart from a key that exists without the
// requested value.
std::string Read(Hive hive, const std::string& path, const char* name) {
  RegKey key;
  std::string value;
  if (key.Open(hive, path) != ERROR_SUCCESS) return "<no key>";
  if (key.QueryString(name, value) != ERROR_SUCCESS) return "<no value>";
  return value;
}

TEST(RegistryKeys, ConsoleKeysWithAndWithoutValues) {
  qvnx::testing::TempRoot root;
  const std::string base = "SOFTWARE\\Microsoft\\MMC\\";
  ASSERT_TRUE(SetSnapInsValue("{A}", nullptr, "NameString", "Name"));
  // A null value creates the key and writes nothing, which is why its default value later reads as
  // "<no value>".
  ASSERT_TRUE(SetSnapInsValue("{A}", "NodeTypes\\{N}", nullptr, nullptr));
  ASSERT_TRUE(SetNodeTypesValue("{N}", nullptr, "", "Default text"));
  ASSERT_TRUE(SetNodeTypesValue("{C}", "Extensions\\NameSpace", "{A}", "Row name"));
  EXPECT_EQ(Read(Hive::kLocalMachine, base + "SnapIns\\{A}", "NameString"), "Name");
  EXPECT_EQ(Read(Hive::kLocalMachine, base + "SnapIns\\{A}\\NodeTypes\\{N}", ""), "<no value>");
  EXPECT_EQ(Read(Hive::kLocalMachine, base + "NodeTypes\\{N}", ""), "Default text");
  EXPECT_EQ(Read(Hive::kLocalMachine, base + "NodeTypes\\{C}\\Extensions\\NameSpace", "{A}"), "Row name");
  // The joined path has 32 + 1 + 1100 = 1133 characters, so the call fails before any key is
  // created.
  EXPECT_FALSE(SetNodeTypesValue(std::string(1100, 'x'), nullptr, nullptr, nullptr)) << "path over 1023";
}

TEST(RegistryKeys, DeleteKeyTreeRemovesEverythingBelowAndReportsMissing) {
  qvnx::testing::TempRoot root;
  ASSERT_TRUE(SetClassesRootKey("CLSID\\{X}", "InprocServer32", "/lib/x.so"));
  // Puts keys two levels below {X}, next to InprocServer32, so the removal has to recurse and also
  // handle several children. The sibling {Y} shows that it stays within its own subtree.
  ASSERT_TRUE(SetClassesRootKey("CLSID\\{X}\\Deep\\Deeper", nullptr, "v"));
  ASSERT_TRUE(SetClassesRootKey("CLSID\\{Y}", nullptr, "stays"));
  EXPECT_EQ(DeleteKeyTree(Hive::kClassesRoot, "CLSID\\{X}"), ERROR_SUCCESS);
  EXPECT_EQ(Read(Hive::kClassesRoot, "CLSID\\{X}", ""), "<no key>");
  EXPECT_EQ(Read(Hive::kClassesRoot, "CLSID\\{Y}", ""), "stays");
  EXPECT_EQ(DeleteKeyTree(Hive::kClassesRoot, "CLSID\\{X}"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
