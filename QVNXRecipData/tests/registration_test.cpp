/*
 * Registers the library, compares the registry with a table of expected values, then unregisters
 * it and checks what is gone and what stays. Both halves share one test because the second needs
 * the keys that the first wrote.
 */
#include "QVNXRecipData/registration.h"

#include <gtest/gtest.h>

#include "common/snapin/testing/registry_expect.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using namespace snapin::testing;
using namespace qvnxrecipdata;

// Written out as text and not derived from the CLSID constants, so a changed identifier makes the
// test fail.
const std::string kSnapin = "{AC9A383E-0365-49A7-8D5D-4929C5B661C9}";
const std::string kAbout = "{E3EFC4AB-C536-476E-81EE-203E975B13FF}";
const std::string kContact = "{5CB41ED0-0E4C-11D0-A286-00AA003049E2}";
const std::string kDirectory = "{E355E538-1C2E-11D0-8C37-00C04FD8FE93}";

TEST(RecipDataRegistration, RegistersAndUnregistersTheContactExtension) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxrecipdata.so"), S_OK);
  const std::string sheet = kMmc + "NodeTypes\\" + kContact + "\\Extensions\\PropertySheet";
  // Each row gives hive, key, value name and expected data; an empty name means the key's default
  // value. The last row expects a key that exists but has no default value.
  const snapin::testing::ExpectedValue rows[] = {
      {Hive::kClassesRoot, "CLSID\\" + kSnapin, "", "Quorvane/ex Text Messaging Recipient Administrator"},
      {Hive::kClassesRoot, "CLSID\\" + kSnapin + "\\InprocServer32", "", "/opt/q/libqvnxrecipdata.so"},
      {Hive::kClassesRoot, "CLSID\\" + kAbout, "", "Quorvane/ex Text Messaging Recipient Administrator Snap-In About"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "NameString",
       "Exchange Quorvane/ex Text Messaging Connector Recipient Administrator"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "About", kAbout},
      {Hive::kLocalMachine, sheet, kSnapin, "Quorvane/ex Text Messaging Device Extension"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kDirectory + "\\NodeTypes\\" + kContact, "", "<no value>"},
  };
  snapin::testing::ExpectValues(rows);

  ASSERT_EQ(UnregisterServer(), S_OK);
  // "<no key>" means the key itself is gone, while "<no value>" means that it remains without that
  // value.
  EXPECT_EQ(Value(Hive::kClassesRoot, "CLSID\\" + kSnapin, ""), "<no key>");
  EXPECT_NE(Value(Hive::kClassesRoot, "CLSID\\" + kAbout, ""), "<no key>");
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "About"), "<no key>");
  // The PropertySheet key must survive, since other extensions of contacts may keep their values
  // in it.
  EXPECT_EQ(Value(Hive::kLocalMachine, sheet, kSnapin), "<no value>");
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "SnapIns\\" + kDirectory + "\\NodeTypes\\" + kContact, ""),
            "<no value>");
}

}  // namespace
