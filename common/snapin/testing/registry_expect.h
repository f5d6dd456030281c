#pragma once
// Test helpers for the snap-in libraries' registration tests: read a value back from the private
// registry, dump both hives for comparisons, and check a table of expected values.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace snapin::testing {

inline const std::string kMmc = "SOFTWARE\\Microsoft\\MMC\\";

// The value's text, "<no key>" when the key cannot be opened, "<no value>" when the value is missing.
inline std::string Value(qvnx::registry::Hive hive, const std::string& path, const std::string& name) {
  qvnx::registry::RegKey key;
  std::string v;
  if (key.Open(hive, path) != ERROR_SUCCESS) return "<no key>";
  if (key.QueryString(name, v) != ERROR_SUCCESS) return "<no value>";
  return v;
}

inline bool Exists(qvnx::registry::Hive hive, const std::string& path) {
  qvnx::registry::RegKey key;
  return key.Open(hive, path) == ERROR_SUCCESS;
}

// Every key and value below path, depth first.
inline std::string Dump(qvnx::registry::Hive hive, const std::string& path = "") {
  qvnx::registry::RegKey key;
  if (key.Open(hive, path) != ERROR_SUCCESS) return "";
  std::string out = path + "\n";
  std::vector<std::pair<std::string, qvnx::registry::RegValue>> values;
  EXPECT_EQ(key.EnumValues(values), ERROR_SUCCESS) << path;
  for (const auto& [n, v] : values) out += "  " + n + "=" + v.data + "\n";
  std::vector<std::string> subkeys;
  EXPECT_EQ(key.EnumSubKeys(subkeys), ERROR_SUCCESS) << path;
  for (const std::string& s : subkeys) out += Dump(hive, path.empty() ? s : path + "\\" + s);
  return out;
}

// Both hives, for comparing the store before and after a step.
inline std::string DumpAll() {
  return Dump(qvnx::registry::Hive::kLocalMachine) + Dump(qvnx::registry::Hive::kClassesRoot);
}

struct ExpectedValue {
  qvnx::registry::Hive hive;
  std::string key;
  std::string name;
  std::string want;  // or "<no key>" / "<no value>"
};

inline void ExpectValues(std::span<const ExpectedValue> rows) {
  for (const ExpectedValue& r : rows) EXPECT_EQ(Value(r.hive, r.key, r.name), r.want) << r.key << " " << r.name;
}

}  // namespace snapin::testing
