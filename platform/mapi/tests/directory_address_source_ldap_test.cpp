// The directory-backed address source against a private slapd.

#include <gtest/gtest.h>

#include "platform/mapi/directory_address_source.h"
#include "platform/mapi/mapi_types.h"
#include "platform/mapi/tests/directory_source_cases.h"
#include "tests/support/slapd_fixture.h"

namespace qvnx::mapi::testing {
namespace {

class DirectoryAddressSourceLdap : public qvnx::testing::SlapdFixture {};

TEST_F(DirectoryAddressSourceLdap, AnswersFromSlapd) {
  std::string error;
  // CheckDirectorySource expects these entries next to those the server already has, so they must
  // be added first.
  ASSERT_TRUE(slapd().AddLdif(ExtraEntriesLdif(), &error)) << error;
  CheckDirectorySource();
}

TEST_F(DirectoryAddressSourceLdap, LostServerEndsTheSessionAndARestartedOneAnswers) {
  std::shared_ptr<AddressSource> source = MakeDirectoryAddressSource();
  std::vector<AbEntry> found;
  // Opens a working session and fills `found`, so the failure below concerns a lost connection and
  // the empty result shows that old entries were cleared.
  ASSERT_EQ(source->FindByName("Alice Admin", true, found), S_OK);
  slapd().Stop();
  EXPECT_EQ(source->FindByName("Alice Admin", true, found), MAPI_E_END_OF_SESSION);
  EXPECT_TRUE(found.empty());
  std::string error;
  ASSERT_TRUE(slapd().Start(false, &error)) << error;
  EXPECT_EQ(source->FindByName("Alice Admin", true, found), S_OK) << "a new session after the failed one";
  EXPECT_EQ(found.size(), 1u);

  // A restart no search noticed: the closed connection is replaced and the search answered.
  slapd().Stop();
  // The server is back before the source is used again, so the source still holds a connection
  // from before the restart. This search has to succeed without first returning an error, unlike
  // the one made while the server was down.
  ASSERT_TRUE(slapd().Start(false, &error)) << error;
  EXPECT_EQ(source->FindByName("Alice Admin", true, found), S_OK);
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
}  // namespace qvnx::mapi::testing
