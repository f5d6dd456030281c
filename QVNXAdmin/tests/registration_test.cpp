/*
 * Checks what RegisterServer and UnregisterServer leave in the registry, in the classes root and
 * local machine hives. Each test makes a TempRoot first, then seeds the keys it needs and calls
 * the registration. A table of expected values covers one registration, a comparison of full dumps
 * covers a repeated one, and the last test checks which keys go and which stay. Seeding has to
 * come before RegisterServer, because the queue viewer's row depends on a key that is there when
 * it runs.
 */
#include "QVNXAdmin/registration.h"

#include <gtest/gtest.h>

#include "QVNXAdmin/snapin_ids.h"
#include "common/registration/registry_keys.h"
#include "common/snapin/testing/registry_expect.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using namespace snapin::testing;
using namespace qvnxadmin;

// Serves both as a key name, under CLSID and SnapIns, and as a value name under the container's
// NameSpace key.
const std::string kSnapin = "{F4980923-CAB7-43AE-9EC5-8F36F6A54D96}";
const std::string kAbout = "{FBCA9EDB-C7B2-452A-81CC-AFF9729AA199}";
const std::string kNode = "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69}";
const std::string kContainer = "{F54E0C72-11FF-11D2-9F28-00C04FA37610}";
const std::string kViewer = "{A108966C-944F-11D2-9941-00C04F79F1C9}";

TEST(Registration, WritesTheKeysOfTheLibrary) {
  qvnx::testing::TempRoot root;
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxadmin.so"), S_OK);
  // Each row is hive, key path, value name and expected text, where an empty name means the key's
  // default value. "<no value>" expects a key without that value, "<no key>" expects the key
  // itself to be absent.
  const snapin::testing::ExpectedValue rows[] = {
      {Hive::kClassesRoot, "CLSID\\" + kSnapin, "", "Quorvane/ex Connector Administrator"},
      {Hive::kClassesRoot, "CLSID\\" + kSnapin + "\\InprocServer32", "", "/opt/q/libqvnxadmin.so"},
      {Hive::kClassesRoot, "CLSID\\" + kSnapin + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {Hive::kClassesRoot, "CLSID\\" + kAbout, "", "Quorvane/ex Connector Administrator Snap-In About"},
      {Hive::kClassesRoot, "CLSID\\" + kAbout + "\\InprocServer32", "", "/opt/q/libqvnxadmin.so"},
      {Hive::kClassesRoot, "TypeLib\\{3640A8C4-0512-11D5-99F8-0000D1109681}\\1.0\\0\\win32", "",
       "/opt/q/libqvnxadmin.so"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "NameString", "Exchange Quorvane/ex Text Messaging Connector"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin, "About", kAbout},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin + "\\NodeTypes\\" + kNode, "", "<no value>"},
      {Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin + "\\StandAlone", "", "<no key>"},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kNode, "", "QuorvaneEX Connector"},
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kContainer + "\\Extensions\\NameSpace", kSnapin,
       "Exchange Quorvane/ex Text Messaging Connector"},
      // Without the queue viewer on this machine the table ends after its first row.
      {Hive::kLocalMachine, kMmc + "NodeTypes\\" + kNode + "\\Extensions\\NameSpace", kViewer, "<no key>"},
  };
  snapin::testing::ExpectValues(rows);
}

TEST(Registration, QueueViewerRowWhenItIsRegisteredAndTwiceLeavesTheSameKeys) {
  qvnx::testing::TempRoot root;
  // This key alone makes the difference to the first test, which expects "<no key>" where this one
  // finds the viewer's row.
  ASSERT_TRUE(SetSnapInsValue(kViewer, nullptr, "NameString", "Queue Viewer"));
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxadmin.so"), S_OK);
  EXPECT_EQ(Value(Hive::kLocalMachine, kMmc + "NodeTypes\\" + kNode + "\\Extensions\\NameSpace", kViewer),
            "Exchange Queue Viewer");
  // The dump covers the whole registry, so a value added or changed anywhere by the second
  // registration shows up as a difference.
  const std::string once = DumpAll();
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxadmin.so"), S_OK);
  EXPECT_EQ(DumpAll(), once);
}

TEST(Registration, UnregistrationRemovesTheLibrarysKeysAndKeepsTheRest) {
  qvnx::testing::TempRoot root;
  ASSERT_TRUE(SetSnapInsValue(kViewer, nullptr, "NameString", "Queue Viewer"));
  // Another snap-in's entry in the same NameSpace key that the registration writes to. It shows
  // that unregistering takes out one value and not the shared key.
  ASSERT_TRUE(SetNodeTypesValue(kContainer, "Extensions\\NameSpace", "{00000000-0000-0000-0000-000000000001}", "Other"));
  ASSERT_EQ(RegisterServer("/opt/q/libqvnxadmin.so"), S_OK);
  ASSERT_EQ(UnregisterServer(), S_OK);
  EXPECT_FALSE(Exists(Hive::kClassesRoot, "CLSID\\" + kSnapin));
  EXPECT_TRUE(Exists(Hive::kClassesRoot, "CLSID\\" + kAbout)) << "the about class's key stays";
  EXPECT_FALSE(Exists(Hive::kClassesRoot, "TypeLib\\{3640A8C4-0512-11D5-99F8-0000D1109681}\\1.0"));
  // The viewer was seeded, so its row was written below this key and has to go with it.
  EXPECT_FALSE(Exists(Hive::kLocalMachine, kMmc + "NodeTypes\\" + kNode));
  EXPECT_FALSE(Exists(Hive::kLocalMachine, kMmc + "SnapIns\\" + kSnapin));
  const std::string ns = kMmc + "NodeTypes\\" + kContainer + "\\Extensions\\NameSpace";
  // "<no value>" rather than "<no key>": the container's key outlives the entry.
  EXPECT_EQ(Value(Hive::kLocalMachine, ns, kSnapin), "<no value>");
  EXPECT_EQ(Value(Hive::kLocalMachine, ns, "{00000000-0000-0000-0000-000000000001}"), "Other");
  EXPECT_TRUE(Exists(Hive::kLocalMachine, kMmc + "SnapIns\\" + kViewer));
  ASSERT_EQ(UnregisterServer(), S_OK) << "a second unregistration finds nothing and still succeeds";
}

}  // namespace
