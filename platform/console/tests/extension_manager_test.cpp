/*
 * Checks how the extension manager finds, loads and lists snap-in classes by writing registration
 * keys and reading back its answers. Each test starts with its own TempRoot and a fresh
 * ExtensionManager, and the keys a test leaves out matter as much as those it writes.
 */
#include "platform/console/extension_manager.h"

#include <gtest/gtest.h>

#include "common/registration/registry_keys.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::console::ExtensionKind;
using qvnx::console::ExtensionManager;

constexpr CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr GUID kNodeType = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

// Points the test class at a library path without checking it; a bad path shows up only when
// CreateInstance tries to load it.
void RegisterClass(const std::string& path) {
  SetClassesRootKey("CLSID\\" + CLSIDToString(kClass), "InprocServer32", path.c_str());
}

TEST(ExtensionManager, FindsExtensionsOnlyThroughTheirKeys) {
  qvnx::testing::TempRoot root;
  ExtensionManager m;
  EXPECT_TRUE(m.Extensions(kNodeType, ExtensionKind::kNameSpace).empty());
  const std::string node = CLSIDToString(kNodeType);
  SetNodeTypesValue(node, "Extensions\\NameSpace", CLSIDToString(kClass).c_str(), "Row");
  SetNodeTypesValue(node, "Extensions\\NameSpace", "not a class id", "Row");
  // The node type's GUID serves here as just another well-formed class id: the manager lists it
  // although no such class is registered.
  SetNodeTypesValue(node, "Extensions\\PropertySheet", CLSIDToString(kNodeType).c_str(), "Other");
  const std::vector<CLSID> ns = m.Extensions(kNodeType, ExtensionKind::kNameSpace);
  ASSERT_EQ(ns.size(), 1u) << "an unreadable value name is skipped";
  EXPECT_EQ(ns[0], kClass);
  EXPECT_EQ(m.Extensions(kNodeType, ExtensionKind::kPropertySheet).size(), 1u);
  EXPECT_TRUE(m.Extensions(kNodeType, ExtensionKind::kContextMenu).empty());
}

// Walks one class through three states: no registration, a path to no file, and a library that
// loads but lacks the server exports. The first gives REGDB_E_CLASSNOTREG, the others E_FAIL with
// the reason kept in Libraries().
TEST(ExtensionManager, LoadFailuresAreKeptPerLibrary) {
  qvnx::testing::TempRoot root;
  ExtensionManager m;
  void* out = nullptr;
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
  // Searches by path, so the check does not depend on the position of this entry or on whether the
  // earlier failure is still listed.
  for (const auto& lib : m.Libraries()) {
    if (lib.path == QVNX_CONSOLE_RUNTIME) {
      found = true;
      EXPECT_EQ(lib.error, "DllGetClassObject or DllCanUnloadNow is not exported");
    }
  }
  EXPECT_TRUE(found);
  // No load succeeded, so there is no server to ask and nothing to unload.
  EXPECT_EQ(m.CanUnloadNow(kClass), E_FAIL);
  EXPECT_EQ(m.UnloadUnused(), 0);
}

// A snap-in key without a class is the console's own host (its extensions register below it) or a
// missing class.
TEST(ListExtensions, TellsTheConsolesOwnHostsFromMissingClasses) {
  qvnx::testing::TempRoot root;
  constexpr CLSID kHost = {0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x66}};
  // Neither id has a class registration. Only kHost is passed to ListExtensions as a host, and
  // that is what sets the two lines apart.
  ASSERT_TRUE(SetSnapInsValue(CLSIDToString(kHost), "NodeTypes", "", ""));
  ASSERT_TRUE(SetSnapInsValue(CLSIDToString(kClass), nullptr, "NameString", "Orphan"));
  ExtensionManager m;
  const std::string list = qvnx::console::ListExtensions(m, {kHost});
  EXPECT_NE(list.find(CLSIDToString(kHost) + "  (extended by the snap-ins below it)  -  part of this console\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find(CLSIDToString(kClass) + "  Orphan  -  not registered as a class\n"), std::string::npos) << list;
}

}  // namespace
