/*
 * Checks the naming context readers against an in-memory directory, where the published values can
 * be chosen freely and also left empty.
 */
#include <gtest/gtest.h>

#include "common/directory/naming_context.h"
#include "platform/directory/memory_directory.h"

namespace {

using qvnx::directory::MemoryDirectory;
using qvnx::directory::ScopedProvider;

TEST(NamingContext, DropsALeadingConfigurationPart) {
  struct Case {
    std::string published, want;
  };
  // The last case differs from the prefix by one letter before the comma and must be kept whole.
  const Case cases[] = {
      {"DC=x,DC=y", "DC=x,DC=y"},
      {"CN=Configuration,DC=x", "DC=x"},
      {"cn=configuration,DC=x", "DC=x"},
      {"CN=Configurations,DC=x", "CN=Configurations,DC=x"},
  };
  for (const Case& c : cases) {
    auto dir = std::make_shared<MemoryDirectory>();
    dir->SetNamingContexts(c.published, c.published);
    // Directory calls go to this case's directory while `use` is in scope.
    ScopedProvider use(dir);
    std::string text;
    EXPECT_EQ(GetDefaultNamingContext(text), S_OK);
    EXPECT_EQ(text, c.want) << c.published;
    text.clear();
    EXPECT_EQ(GetConfigurationNamingContext(text), S_OK);
    EXPECT_EQ(text, c.want) << c.published;
  }
}

TEST(NamingContext, FailureLeavesTheTextAlone) {
  auto dir = std::make_shared<MemoryDirectory>();
  // With empty contexts it is the read of the attribute that fails, after the root entry has been
  // bound.
  dir->SetNamingContexts("", "");
  ScopedProvider use(dir);
  std::string text = "kept";
  EXPECT_EQ(GetDefaultNamingContext(text), qvnx::directory::E_ADS_PROPERTY_NOT_FOUND);
  EXPECT_EQ(GetConfigurationNamingContext(text), qvnx::directory::E_ADS_PROPERTY_NOT_FOUND);
  EXPECT_EQ(text, "kept");
}

}  // namespace
