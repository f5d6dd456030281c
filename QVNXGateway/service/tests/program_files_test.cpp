// Installing the service places the installation files shipped beside the program (the WCTP templates)
// in the program directory; a copy already there, edited for the provider, stays.

#include "QVNXGateway/service/server_registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "tests/support/temp_root.h"

namespace {

TEST(ServerRegistration, InstallingTheServicePlacesTheShippedTemplates) {
  qvnx::testing::TempRoot root;
  const std::string dir = qvnx::base::ProgramDirectory().string() + "/";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(dir + "WCTPQuery.xml", "edited for the provider"));
  PlaceProgramFiles();
  std::string placed, shipped, kept;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(dir + "WCTPSend.xml", placed));
  ASSERT_TRUE(qvnx::base::ReadWholeFile(std::string(QVNX_SOURCE_ROOT) + "/QVNXGateway/wctp/templates/WCTPSend.xml",
                                        shipped));
  EXPECT_EQ(placed, shipped);
  ASSERT_TRUE(qvnx::base::ReadWholeFile(dir + "WCTPQuery.xml", kept));
  EXPECT_EQ(kept, "edited for the provider");
}

}  // namespace
