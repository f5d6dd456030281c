// The directory-backed address source over the in-memory directory.

#include <gtest/gtest.h>

#include "platform/directory/memory_directory.h"
#include "platform/mapi/tests/directory_source_cases.h"
#include "tests/support/temp_root.h"

namespace qvnx::mapi::testing {
namespace {

TEST(DirectoryAddressSource, AnswersFromTheDirectoryLayer) {
  qvnx::testing::TempRoot root;
  auto dir = std::make_shared<directory::MemoryDirectory>();
  dir->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  std::string error;
  // Both loads must succeed: the shared cases look for people from the seed file and for the extra
  // entries.
  ASSERT_TRUE(dir->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
  ASSERT_TRUE(dir->LoadLdif(ExtraEntriesLdif(), &error)) << error;
  // CheckDirectorySource is given no directory, so this one has to be in place before the call and
  // stay until it returns.
  directory::ScopedProvider use(dir);
  CheckDirectorySource();
}

}  // namespace
}  // namespace qvnx::mapi::testing
