/*
 * Checks how a class is written to and removed from the classes root of the registry, and how a
 * GUID is turned into text. The tests write through the functions under test and read back through
 * small helpers that open the keys directly, so a wrong path cannot cancel itself out. Tests that
 * write keys make a TempRoot first.
 */
#include "QVNXGateway/com/class_registration.h"

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// An empty value name addresses the key's default value. A missing key and a missing value both
// give "<missing>", which cannot be mistaken for a value that is there but empty.
std::string Default(const std::string& path) {
  RegKey key;
  std::string value;
  if (key.Open(Hive::kClassesRoot, path) != ERROR_SUCCESS || key.QueryString("", value) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return value;
}

std::string Named(const std::string& path, const char* name) {
  RegKey key;
  std::string value;
  if (key.Open(Hive::kClassesRoot, path) != ERROR_SUCCESS || key.QueryString(name, value) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return value;
}

bool Exists(const std::string& path) {
  RegKey key;
  return key.Open(Hive::kClassesRoot, path) == ERROR_SUCCESS;
}

// The made-up GUID shows the padding and the grouping: 0x1 becomes 00000001, 0xA becomes 000A, and
// the eight bytes split after the second into 00FF and 0102030405AB, in capitals.
TEST(ClassRegistration, ClsidText) {
  EXPECT_EQ(CLSIDToString(CLSID_CQVNXStatus), "{3640A8C3-0512-11D5-99F8-0000D1109681}");
  EXPECT_EQ(CLSIDToString(CLSID_CQVNXClient), "{3640A8D0-0512-11D5-99F8-0000D1109681}");
  EXPECT_EQ(CLSIDToString(GUID{0x1, 0x2, 0xA, {0, 0xff, 1, 2, 3, 4, 5, 0xab}}),
            "{00000001-0002-000A-00FF-0102030405AB}");
}

TEST(ClassRegistration, LocalServerClassLayoutAndRemoval) {
  qvnx::testing::TempRoot root;
  // A neighbouring key that the removal further down must leave alone.
  ASSERT_TRUE(SetClassesRootKey("Unrelated", nullptr, "stays"));
  EXPECT_EQ(RegisterLocalServerClass("/opt/q/qvnxgateway", "QuorvaneSV", CLSID_CQVNXMessaging,
                                     "QuorvaneEX Gateway Class", "Component.CQVNXMessaging",
                                     "Component.CQVNXMessaging.1"),
            0);
  // The class id in text form. The layout uses it for the AppID key as well, so one id links the
  // class to its service.
  const std::string id = "{3640A8C7-0512-11D5-99F8-0000D1109681}";
  struct Row {
    std::string key;
    const char* value;  // nullptr: the default value
    std::string want;
  } rows[] = {
      {"CLSID\\" + id, nullptr, "QuorvaneEX Gateway Class"},
      {"CLSID\\" + id, "AppID", id},
      {"CLSID\\" + id + "\\LocalServer32", nullptr, "/opt/q/qvnxgateway"},
      {"CLSID\\" + id + "\\ProgID", nullptr, "Component.CQVNXMessaging.1"},
      {"CLSID\\" + id + "\\VersionIndependentProgID", nullptr, "Component.CQVNXMessaging"},
      {"Component.CQVNXMessaging", nullptr, "QuorvaneEX Gateway Class"},
      {"Component.CQVNXMessaging\\CLSID", nullptr, id},
      {"Component.CQVNXMessaging\\CurVer", nullptr, "Component.CQVNXMessaging.1"},
      {"Component.CQVNXMessaging.1", nullptr, "QuorvaneEX Gateway Class"},
      {"Component.CQVNXMessaging.1\\CLSID", nullptr, id},
      {"AppID\\" + id, nullptr, "QuorvaneEX Gateway Class"},
      {"AppID\\" + id, "LocalService", "QuorvaneSV"},
      {"AppID\\" + id, "ServiceParameters", "-DCOM"},
  };
  // The same table serves twice: here for the values, and after the removal to show that each of
  // its keys is gone.
  for (const Row& r : rows) {
    std::string got = r.value == nullptr ? Default(r.key) : Named(r.key, r.value);
    EXPECT_EQ(got, r.want) << r.key << " " << (r.value ? r.value : "(default)");
  }

  EXPECT_EQ(UnregisterLocalServerClass(CLSID_CQVNXMessaging, "Component.CQVNXMessaging", "Component.CQVNXMessaging.1"),
            0);
  for (const Row& r : rows) EXPECT_FALSE(Exists(r.key)) << r.key;
  EXPECT_TRUE(Exists("CLSID")) << "only the class's own key goes";
  EXPECT_EQ(Default("Unrelated"), "stays");
  // Removing again is harmless.
  EXPECT_EQ(UnregisterLocalServerClass(CLSID_CQVNXMessaging, "Component.CQVNXMessaging", "Component.CQVNXMessaging.1"),
            0);
}

TEST(ClassRegistration, KeyHelpersAndTreeDeletion) {
  qvnx::testing::TempRoot root;
  EXPECT_TRUE(SetClassesRootKey("T\\a", "b\\c", "deep"));
  EXPECT_TRUE(SetClassesRootKey("T\\a\\d", nullptr, nullptr));
  EXPECT_TRUE(SetClassesRootKey("T\\e", nullptr, nullptr));
  EXPECT_EQ(Default("T\\a\\b\\c"), "deep");
  const std::string n(255, 'k');  // the longest key name
  // Three names of 255 and two separators make 767 characters. Another separator and 255 more give
  // 1023, the longest path accepted.
  const std::string three = n + "\\" + n + "\\" + n;
  EXPECT_TRUE(SetClassesRootKey(three, n.c_str(), nullptr)) << "1023 characters";
  // "a", a separator and 254 characters make 256, so the path comes to 767 + 1 + 256 = 1024. The
  // tail is split in two so that no single name exceeds 255 and only the total length can be the
  // reason for the refusal.
  EXPECT_FALSE(SetClassesRootKey(three, ("a\\" + n.substr(1)).c_str(), nullptr)) << "1024 characters";
  EXPECT_FALSE(SetClassesRootNamedValue("T\\missing", "X", "y")) << "the key must exist";
  EXPECT_TRUE(SetClassesRootNamedValue("T\\e", "X", nullptr)) << "no value: nothing to set";
  EXPECT_EQ(Named("T\\e", "X"), "<missing>");

  EXPECT_EQ(DeleteKeyTree(Hive::kClassesRoot, "T\\a"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists("T\\a"));
  EXPECT_TRUE(Exists("T\\e"));
  // The second deletion finds no key. It must report that and must not fall back to the parent,
  // which would take T\e with it.
  EXPECT_EQ(DeleteKeyTree(Hive::kClassesRoot, "T\\a"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Exists("T\\e")) << "a missing key deletes nothing";
}

}  // namespace
