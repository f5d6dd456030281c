/*
 * Checks how extensions are found through the registry, how failed library loads are recorded, and
 * how the listing words a snap-in without a class. Each test makes a temporary root first, writes
 * the keys it needs with SetValue or RegisterClass, and then asks an ExtensionManager. No snap-in
 * is ever loaded successfully here; the successful path needs a real plugin.
 */
#include "QVNXConsole/core/extension_manager.h"

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::console::ExtensionKind;
using qvnx::console::ExtensionManager;
using qvnx::registry::Hive;

constexpr const char* kNodeTypes = "SOFTWARE\\Microsoft\\MMC\\NodeTypes\\";
constexpr const char* kSnapIns = "SOFTWARE\\Microsoft\\MMC\\SnapIns\\";

std::string CLSIDToString(const GUID& id) { return qvnx::com::GuidToString(id); }

// Sets the value `name` ("" for the default value) of the key `path`, created when missing.
void SetValue(Hive hive, const std::string& path, const std::string& name, const std::string& value) {
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(hive, path), ERROR_SUCCESS) << path;
  ASSERT_EQ(key.SetString(name, value), ERROR_SUCCESS) << path;
}

constexpr CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr GUID kNodeType = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

// Writes the library path as the default value of the class's InprocServer32 key. A second call
// replaces the path, which lets one test move the same class from a missing file to a real
// library.
void RegisterClass(const std::string& path) {
  SetValue(Hive::kClassesRoot, "CLSID\\" + CLSIDToString(kClass) + "\\InprocServer32", "", path);
}

// An extension is identified by the name of a value below the node type's Extensions key, while
// the data is not used as an identifier: both NameSpace values hold "Row", yet only the one named
// by a class id is returned. Each kind reads its own subkey, so the PropertySheet entry does not
// show among the name space ones, and ContextMenu, which has no key, gives an empty list.
TEST(ExtensionManager, FindsExtensionsOnlyThroughTheirKeys) {
  qvnx::testing::TempRoot root;
  ExtensionManager m;
  EXPECT_TRUE(m.Extensions(kNodeType, ExtensionKind::kNameSpace).empty());
  const std::string node = CLSIDToString(kNodeType);
  SetValue(Hive::kLocalMachine, kNodeTypes + node + "\\Extensions\\NameSpace", CLSIDToString(kClass), "Row");
  SetValue(Hive::kLocalMachine, kNodeTypes + node + "\\Extensions\\NameSpace", "not a class id", "Row");
  SetValue(Hive::kLocalMachine, kNodeTypes + node + "\\Extensions\\PropertySheet", CLSIDToString(kNodeType), "Other");
  const std::vector<CLSID> ns = m.Extensions(kNodeType, ExtensionKind::kNameSpace);
  ASSERT_EQ(ns.size(), 1u) << "an unreadable value name is skipped";
  EXPECT_EQ(ns[0], kClass);
  EXPECT_EQ(m.Extensions(kNodeType, ExtensionKind::kPropertySheet).size(), 1u);
  EXPECT_TRUE(m.Extensions(kNodeType, ExtensionKind::kContextMenu).empty());
}

TEST(ExtensionManager, LoadFailuresAreKeptPerLibrary) {
  qvnx::testing::TempRoot root;
  ExtensionManager m;
  void* out = nullptr;
  // Without a CLSID key there is no path to load, so this attempt leaves no library record. The
  // count of one after the next attempt depends on that.
  EXPECT_EQ(m.CreateInstance(kClass, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);

  RegisterClass((root.path() / "missing.so").string());
  EXPECT_EQ(m.CreateInstance(kClass, IID_IUnknown, &out), E_FAIL);
  ASSERT_EQ(m.Libraries().size(), 1u);
  EXPECT_EQ(m.Libraries()[0].state, "failed");
  EXPECT_FALSE(m.Libraries()[0].error.empty());

  // A real library that is no in-process server.
  RegisterClass(QVNX_CONSOLE_RUNTIME);
  EXPECT_EQ(m.CreateInstance(kClass, IID_IUnknown, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  bool found = false;
  // The library is looked up by path because the record of the missing file may be in the list as
  // well.
  for (const auto& lib : m.Libraries()) {
    if (lib.path == QVNX_CONSOLE_RUNTIME) {
      found = true;
      EXPECT_EQ(lib.error, "DllGetClassObject or DllCanUnloadNow is not exported");
    }
  }
  EXPECT_TRUE(found);
  // The class now points to a library that failed to load, so there is no module to ask.
  // UnloadUnused likewise does not count failed records.
  EXPECT_EQ(m.CanUnloadNow(kClass), E_FAIL);
  EXPECT_EQ(m.UnloadUnused(), 0);
}

// A snap-in key without a class is the console's own host (its extensions register below it) or a
// missing class.
TEST(ListExtensions, TellsTheConsolesOwnHostsFromMissingClasses) {
  qvnx::testing::TempRoot root;
  constexpr CLSID kHost = {0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x66}};
  SetValue(Hive::kLocalMachine, kSnapIns + CLSIDToString(kHost) + "\\NodeTypes", "", "");
  SetValue(Hive::kLocalMachine, kSnapIns + CLSIDToString(kClass), "NameString", "Orphan");
  ExtensionManager m;
  // Neither id has a CLSID key. What separates them is the list of own hosts passed in: kHost is
  // on it and is reported as part of the console, while kClass is not and is reported as
  // unregistered, under its NameString "Orphan".
  const std::string list = qvnx::console::ListExtensions(m, {kHost});
  EXPECT_NE(list.find(CLSIDToString(kHost) + "  (extended by the snap-ins below it)  -  part of this console\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find(CLSIDToString(kClass) + "  Orphan  -  not registered as a class\n"), std::string::npos) << list;
}

}  // namespace
