/*
 * Checks which registry entries the recipient creator's registration writes, which of them its
 * removal takes away, and how the help file's path follows from the registered library path.
 * RegisterServer gets the library path as an argument, so the tests load no plugin and use made-up
 * paths. Each test sets up its own TempRoot before it touches the registry and starts without the
 * entries of the others. Results are compared as text, where "<no key>" stands for a missing key
 * and "<no value>" for a key that exists without the value asked for.
 */
#include "QVNXRecipMgmt/registration.h"

#include <gtest/gtest.h>

#include "common/registration/registry_keys.h"
#include "common/snapin/help_path.h"
#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/snapin/testing/registry_expect.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using namespace snapin::testing;
using namespace qvnxrecipmgmt;

// The GUIDs are written out as text, not formed from the id constants, so a change in what the
// code registers shows up as a failed comparison.
const std::string kSnapin = "{8F0464D2-A446-41C0-A45F-D9D30B129324}";
const std::string kAbout = "{1776F8B2-54B4-4C3C-9F99-57B8FA59CBF6}";
// The two node types the snap-in extends. Under each, the registration adds a value named by the
// snap-in's CLSID to three extension keys.
const std::string kOu = "{BF967AA5-0DE6-11D0-A285-00AA003049E2}";
const std::string kContainer = "{BF967A8B-0DE6-11D0-A285-00AA003049E2}";
const std::string kDirectory = "{E355E538-1C2E-11D0-8C37-00C04FD8FE93}";
const std::string kName = "Quorvane/ex Pager Recipient Management Extension";

TEST(RecipMgmtRegistration, WritesTheKeysAndTwiceTheSame) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxrecipmgmt.so"), S_OK);
  // Each row is hive, key, value name and expected data; an empty name means the default value.
  // The "<no key>" rows make sure that no TypeLib, NodeTypes or StandAlone key appears, and the
  // last row that the directory snap-in's key is created without a default value.
  const snapin::testing::ExpectedValue rows[] = {
      {Hive::kClassesRoot, "CLSID\\" + kSnapin, "", "Quorvane/ex Text Messaging Recipient Creator"},
      {Hive::kClassesRoot, "CLSID\\" + kSnapin + "\\InprocServer32", "", "/opt/q/libqvnxrecipmgmt.so"},
      {Hive::kClassesRoot, "CLSID\\" + kSnapin + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {Hive::kClassesRoot, "CLSID\\" + kAbout, "", "Quorvane/ex Text Messaging Recipient Creator Snap-In About"},
      {Hive::kClassesRoot, "CLSID\\" + kAbout + "\\InprocServer32", "", "/opt/q/libqvnxrecipmgmt.so"},
      {Hive::kClassesRoot, "TypeLib", "", "<no key>"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "NameString",
       "Exchange Quorvane/ex Text Messaging Connector Recipient Creator"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "About", kAbout},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin + "\\NodeTypes", "", "<no key>"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin + "\\StandAlone", "", "<no key>"},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kOu + "\\Extensions\\NameSpace", kSnapin, kName},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kOu + "\\Extensions\\PropertySheet", kSnapin, kName},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kOu + "\\Extensions\\ContextMenu", kSnapin, kName},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kContainer + "\\Extensions\\NameSpace", kSnapin, kName},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kContainer + "\\Extensions\\PropertySheet", kSnapin, kName},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kContainer + "\\Extensions\\ContextMenu", kSnapin, kName},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kDirectory + "\\NodeTypes\\" + kContainer, "", "<no value>"},
  };
  snapin::testing::ExpectValues(rows);
  // The rows check only the values they name. The dump taken before the second registration also
  // catches anything that a repeated call would add or change.
  const std::string once = DumpAll();
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxrecipmgmt.so"), S_OK);
  EXPECT_EQ(DumpAll(), once);
}

TEST(RecipMgmtRegistration, UnregistrationLeavesTheSharedKeys) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxrecipmgmt.so"), S_OK);
  ASSERT_EQ(UnregisterServer(), S_OK);
  EXPECT_EQ(Value(Hive::kClassesRoot, "CLSID\\" + kSnapin, ""), "<no key>");
  EXPECT_NE(Value(Hive::kClassesRoot, "CLSID\\" + kAbout, ""), "<no key>") << "the about class's key stays";
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "NameString"), "<no key>");
  // Two node types by three kinds: the same six values the registration test expects. "<no value>"
  // instead of "<no key>" proves that the extension keys themselves were left in place.
  for (const std::string& node : {kOu, kContainer}) {
    for (const char* kind : {"NameSpace", "PropertySheet", "ContextMenu"}) {
      EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "NodeTypes\\" + node + "\\Extensions\\" + kind, kSnapin),
                "<no value>")
          << node << " " << kind << ": the value is gone, the key stays";
    }
  }
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "SnapIns\\" + kDirectory + "\\NodeTypes\\" + kContainer, ""),
            "<no value>")
      << "the directory snap-in's key stays";
  // A second removal finds its entries already gone and must still succeed.
  EXPECT_EQ(UnregisterServer(), S_OK);
}

// The path comes from the class's InprocServer32 value. If that ends in the library's file name,
// compared without regard to case, the name is replaced by the help file's and the directory keeps
// its spelling: "/Opt/Q/LIBQvnxRecipMgmt.SO" gives "/Opt/Q/QuorvaneEX.chm". Another file name
// loses its directory too, so "/opt/q/other.so" gives the same result as no registration.
TEST(RecipMgmtRegistration, HelpFileBesideTheRegisteredLibrary) {
  qvnx::testing::TempRoot root;
  EXPECT_EQ(snapin::HelpFilePath(CLSID_Snapin, kLibraryFileUpper), "/QuorvaneEX.chm") << "not registered";
  struct Row {
    const char* registered;
    const char* want;
  } rows[] = {
      {"/opt/q/libqvnxrecipmgmt.so", "/opt/q/QuorvaneEX.chm"},
      {"/Opt/Q/LIBQvnxRecipMgmt.SO", "/Opt/Q/QuorvaneEX.chm"},
      {"/libqvnxrecipmgmt.so", "/QuorvaneEX.chm"},
      {"/opt/q/other.so", "/QuorvaneEX.chm"},
  };
  for (const Row& r : rows) {
    // Each pass overwrites the same value, so a row does not depend on the one before, and the
    // full registration is not needed.
    ASSERT_TRUE(SetClassesRootKey("CLSID\\" + kSnapin, "InprocServer32", r.registered));
    EXPECT_EQ(snapin::HelpFilePath(CLSID_Snapin, kLibraryFileUpper), r.want) << r.registered;
  }
}

}  // namespace
