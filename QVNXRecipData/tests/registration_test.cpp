#include "QVNXRecipData/registration.h"

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using namespace qvnxrecipdata;

const std::string kSnapin = "{AC9A383E-0365-49A7-8D5D-4929C5B661C9}";
const std::string kAbout = "{E3EFC4AB-C536-476E-81EE-203E975B13FF}";
const std::string kContact = "{5CB41ED0-0E4C-11D0-A286-00AA003049E2}";
const std::string kDirectory = "{E355E538-1C2E-11D0-8C37-00C04FD8FE93}";
const std::string kMmc = "SOFTWARE\\Microsoft\\MMC\\";

std::string Value(Hive hive, const std::string& path, const std::string& name) {
  RegKey key;
  std::string v;
  if (key.Open(hive, path) != ERROR_SUCCESS) return "<no key>";
  if (key.QueryString(name, v) != ERROR_SUCCESS) return "<no value>";
  return v;
}

TEST(RecipDataRegistration, RegistersAndUnregistersTheContactExtension) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxrecipdata.so"), S_OK);
  const std::string sheet = kMmc + "NodeTypes\\" + kContact + "\\Extensions\\PropertySheet";
  struct Row {
    Hive hive;
    std::string key;
    std::string name;
    std::string want;
  } rows[] = {
      {Hive::kClassesRoot, "CLSID\\" + kSnapin, "", "Quorvane/ex Text Messaging Recipient Administrator"},
      {Hive::kClassesRoot, "CLSID\\" + kSnapin + "\\InprocServer32", "", "/opt/q/libqvnxrecipdata.so"},
      {Hive::kClassesRoot, "CLSID\\" + kAbout, "", "Quorvane/ex Text Messaging Recipient Administrator Snap-In About"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "NameString",
       "Exchange Quorvane/ex Text Messaging Connector Recipient Administrator"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "About", kAbout},
      {Hive::kLocalMachine, sheet, kSnapin, "Quorvane/ex Text Messaging Device Extension"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kDirectory + "\\NodeTypes\\" + kContact, "", "<no value>"},
  };
  for (const Row& r : rows) EXPECT_EQ(Value(r.hive, r.key, r.name), r.want) << r.key << " " << r.name;

  ASSERT_EQ(UnregisterServer(), S_OK);
  EXPECT_EQ(Value(Hive::kClassesRoot, "CLSID\\" + kSnapin, ""), "<no key>");
  EXPECT_NE(Value(Hive::kClassesRoot, "CLSID\\" + kAbout, ""), "<no key>");
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "About"), "<no key>");
  EXPECT_EQ(Value(Hive::kLocalMachine, sheet, kSnapin), "<no value>");
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "SnapIns\\" + kDirectory + "\\NodeTypes\\" + kContact, ""),
            "<no value>");
}

}  // namespace
