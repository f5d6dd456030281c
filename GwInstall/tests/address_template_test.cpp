/*
 * Installs and removes address templates in the fixture's directory and checks the stored
 * attributes, the result (1 to go on, 0 after Abort) and the boxes shown. SetUp writes the .oel
 * and .blt files that the templates are read from; a test that wants help data adds the .hlp file
 * itself. Answers go into boxes_.answers before the call that shows the box.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GwInstall/gwinstall.h"
#include "GwInstall/tests/setup_fixture.h"
#include "platform/base/files.h"
#include "platform/console/mmc.h"

namespace gwinstall::testing {
namespace {

namespace fs = std::filesystem;

class AddressTemplate : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    dir_ = root_.path() / "i386";
    fs::create_directories(dir_);
    // The length is given because the data holds a zero byte: built from the literal alone, the
    // string would end after "o" and the test could not show that addressSyntax is stored as
    // binary.
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(dir_ / "PageADT.oel", std::string("o\0l", 3)));
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(dir_ / "PageADT.blt", "blt"));
  }
  int Install(const char* type) { return InstallAddressType(nullptr, kOrg.c_str(), type, dir_.c_str()); }
  fs::path dir_;
};

TEST_F(AddressTemplate, CarriesTheFixedAttributesAndTheHelpDataWhenShipped) {
  ASSERT_EQ(Install("SMS"), 1);
  const std::string dn = "CN=SMS," + kTemplatesDn;
  EXPECT_EQ(Values(dn, "displayName").at(0).text, "Page Address SMS");
  EXPECT_EQ(Values(dn, "addressType").at(0).text, "SMS");
  EXPECT_EQ(Values(dn, "extensionName").at(0).text, "QVNX");
  EXPECT_EQ(Values(dn, "addressSyntax").at(0).text, std::string("o\0l", 3));
  EXPECT_EQ(Values(dn, "addressEntryDisplayTable").at(0).text, "blt");
  EXPECT_EQ(Values(dn, "helpFileName").at(0).text, "PageADT.hlp");
  EXPECT_TRUE(Values(dn, "helpData32").empty()) << "no PageADT.hlp";

  ASSERT_TRUE(qvnx::base::WriteFileAtomic(dir_ / "PageADT.hlp", "help"));
  // Another type than before, since a second install of SMS would meet the existing entry and ask.
  ASSERT_EQ(Install("PAGE"), 1);
  EXPECT_EQ(Values("CN=PAGE," + kTemplatesDn, "helpData32").at(0).text, "help");
  EXPECT_TRUE(Values("CN=PAGE," + kTemplatesDn, "helpData16").empty());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(AddressTemplate, InstallingTwiceAsksAndIgnoreKeepsTheFirst) {
  ASSERT_EQ(Install("PAGE"), 1);
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(dir_ / "PageADT.blt", "second"));
  boxes_.answers = {IDIGNORE};
  EXPECT_EQ(Install("PAGE"), 1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  // 80071392 is the Win32 error ERROR_OBJECT_ALREADY_EXISTS (5010, hex 1392) as an HRESULT.
  EXPECT_EQ(boxes_.boxes[0].text, "Unable to install the address template.  Error code  80071392 was received.");
  EXPECT_EQ(boxes_.boxes[0].caption, "Setup Warning");
  // The source file now holds "second", so "blt" proves that Ignore went on without overwriting
  // the entry.
  EXPECT_EQ(Values("CN=PAGE," + kTemplatesDn, "addressEntryDisplayTable").at(0).text, "blt");
  boxes_.answers = {IDABORT};
  EXPECT_EQ(Install("PAGE"), 0);
}

TEST_F(AddressTemplate, RemoveDeletesTheTemplateAndAMissingOneIsNoFailure) {
  EXPECT_EQ(RemoveAddressType(nullptr, kOrg.c_str(), "NONE"), 1);
  EXPECT_TRUE(boxes_.boxes.empty());
  ASSERT_EQ(Install("PAGE"), 1);
  directory_->SetReadOnly(true);
  // Retry repeats the removal while the directory is still read-only, which brings the second box;
  // Abort there gives the result 0.
  boxes_.answers = {IDRETRY, IDABORT};
  EXPECT_EQ(RemoveAddressType(nullptr, kOrg.c_str(), "PAGE"), 0);
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].text, "Unable to remove the address template.  Error code 80070005 was received.");
  directory_->SetReadOnly(false);
  EXPECT_EQ(RemoveAddressType(nullptr, kOrg.c_str(), "PAGE"), 1);
  EXPECT_FALSE(Exists("CN=PAGE," + kTemplatesDn));
}

}  // namespace
}  // namespace gwinstall::testing
