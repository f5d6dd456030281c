/*
 * Gives the setup tests a common starting state and a way to look at the result. SetUp loads a
 * seed file into the in-memory directory and then makes that directory the current provider, so
 * that code opening LDAP paths reaches it; TearDown withdraws the provider. A fixture that
 * overrides either of them has to call the version here as well.
 */
#pragma once
// The setup library's tests: a private root (registry, program directory, shares), the test
// organisation in an in-memory directory, and a scripted prompter that records every box.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "platform/directory/memory_directory.h"
#include "tests/support/temp_root.h"

namespace gwinstall::testing {

// The longer names below are joined from the earlier ones when the program starts, so a string
// must stay above those that use it.
inline const std::string kDomain = "DC=quorvane,DC=test";
inline const std::string kExchange = "CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test";
inline const std::string kOrg = "First Organization";
inline const std::string kAdminGroup = "First Administrative Group";
inline const std::string kRoutingGroup = "First Routing Group";
inline const std::string kAdminGroupDn =
    "CN=First Administrative Group,CN=Administrative Groups,CN=First Organization," + kExchange;
inline const std::string kConnectionsDn = "CN=Connections,CN=First Routing Group,CN=Routing Groups," + kAdminGroupDn;
inline const std::string kTemplatesDn = "CN=409,CN=Address-Templates,CN=Addressing,CN=First Organization," + kExchange;

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::make_shared<qvnx::directory::MemoryDirectory>();
    directory_->SetNamingContexts(kDomain, "CN=Configuration," + kDomain);
    std::string error;
    // A failed load leaves SetUp at this point with no provider installed; use_ is then null, and
    // resetting it in TearDown does nothing.
    ASSERT_TRUE(directory_->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
    use_ = std::make_unique<qvnx::directory::ScopedProvider>(directory_);
  }
  void TearDown() override { use_.reset(); }

  bool Exists(const std::string& dn) {
    qvnx::directory::Entry entry;
    return directory_->Find(dn, entry);
  }
  std::vector<qvnx::directory::Value> Values(const std::string& dn, const std::string& attribute) {
    std::unique_ptr<qvnx::directory::DirectoryObject> object;
    std::vector<qvnx::directory::Value> values;
    // A failed open gives an empty list, just as an attribute without values would, so a caller
    // cannot tell the two apart.
    if (qvnx::directory::OpenObject("LDAP://" + dn, object) == S_OK) object->GetEx(attribute, values);
    return values;
  }

  // The test showed exactly one box, this one.
  void ExpectOneBox(const std::string& caption, uint32_t style, const std::string& text) {
    // Ends the check early when no box was shown, since reading element 0 would then be out of
    // range.
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, caption);
    EXPECT_EQ(boxes_.boxes[0].style, style);
    EXPECT_EQ(boxes_.boxes[0].text, text);
  }

  // Declared first, so the private root exists before the other members are built and goes after
  // they are destroyed.
  qvnx::testing::TempRoot root_;
  std::shared_ptr<qvnx::directory::MemoryDirectory> directory_;
  std::unique_ptr<qvnx::directory::ScopedProvider> use_;
  qvnx::console::ScriptedPrompter boxes_;
};

}  // namespace gwinstall::testing
