#pragma once
// The behaviour every directory backend must show, run against the in-memory directory (plain test
// program) and against a real slapd (ldap test program). A test directory holds the seed of
// tests/fixtures/ldap/seed.ldif and makes the layer answer from it while it lives.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/directory/directory.h"

namespace qvnx::directory {
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << "{type " << static_cast<int>(v.type) << ", \"" << v.text << "\", " << v.number << "}";
}
}  // namespace qvnx::directory

namespace qvnx::directory::testing {

class TestDirectory {
 public:
  virtual ~TestDirectory() = default;
  // Seeds the directory and points the layer at it (uses ASSERT).
  virtual void Start() = 0;
  // From now on binds are made as an identity that may read but not write.
  virtual void DenyWrites() = 0;
};

struct DirectoryKind {
  std::string name;
  std::function<std::unique_ptr<TestDirectory>()> make;
};

class DirectoryContract : public ::testing::TestWithParam<DirectoryKind> {
 protected:
  void SetUp() override;
  void TearDown() override;
  TestDirectory& directory() { return *directory_; }

 private:
  std::unique_ptr<TestDirectory> directory_;
};

std::unique_ptr<TestDirectory> MakeMemoryTestDirectory();

inline void PrintTo(const DirectoryKind& kind, std::ostream* os) { *os << kind.name; }

inline std::string KindName(const ::testing::TestParamInfo<DirectoryKind>& info) { return info.param.name; }

}  // namespace qvnx::directory::testing
