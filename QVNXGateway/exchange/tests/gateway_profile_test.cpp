// The pieces of the gateway logon that are plain text: the temporary profile's name and the gateway
// profile service's rows in MAPISVC.INF.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "QVNXGateway/exchange/gateway_profile.h"
#include "QVNXGateway/exchange/mapisvc_inf.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "tests/support/temp_root.h"

namespace {

// Checks two text-producing helpers of the gateway logon without opening a session: the builder of
// a profile name with a size limit, and the writer of the gateway service's rows in an INF file.
// The second test puts a temporary root in place, seeds the file with foreign rows, has the writer
// add its own, and reads them back by section and key. It then writes and removes again on the
// same file, so its later checks depend on the state the earlier steps left.
TEST(GatewayProfileName, ServiceProcessAndTimeInHexadecimal) {
  std::string name;
  ASSERT_EQ(BuildGatewayProfileName("QuorvaneEX", 261, name), S_OK);
  // The 11 is the service name's ten characters and a space; the 24 is the process id's eight
  // digits and sixteen more.
  ASSERT_EQ(name.size(), 11u + 24u) << name;
  EXPECT_TRUE(name.starts_with("QuorvaneEX ")) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 11), std::string::npos) << name;
  // The process id is padded with zeros to eight digits: process 261 would read 00000105.
  EXPECT_EQ(name.substr(11, 8), qvnx::base::Format("%08x", static_cast<unsigned>(::getpid())));
  // A buffer too small: a failure and no name.
  EXPECT_EQ(BuildGatewayProfileName("QuorvaneEX", 20, name), E_FAIL);
  // The name from the first call was still in the string, so this shows that the failing call
  // clears it.
  EXPECT_TRUE(name.empty());
}

TEST(MapiServiceFile, TheGatewayRowsAreWrittenAndOtherRowsStay) {
  qvnx::testing::TempRoot root;
  const auto file = MapiSystemDirectory() / "MAPISVC.INF";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(file, "[Services]\nMSPST MS=Personal Folders\n[Other]\nkey=value\n"));
  ASSERT_EQ(WriteGatewayProfileService("/o=Org/ou=Site", "QuorvaneEXSRV1", "SRV1"), S_OK);

  struct Row {
    const char* section;
    const char* key;
    const char* value;
  } rows[] = {
      {"Services", "MSEMS_EdkGateway", "Microsoft Exchange Gateway Profile"},
      {"Services", "MSPST MS", "Personal Folders"},
      {"Other", "KEY", "value"},
      {"MSEMS_EdkGateway", "3001001e", "Microsoft Exchange Connectivity"},
      {"MSEMS_EdkGateway_Public", "660c001e", "SRV1"},
      {"MSEMS_EdkGateway_Public", "34140102", "78b2fa70aff711cd9bc800aa002fc45a"},
      {"MSEMS_MDB_EdkGateway", "660b001e", "/o=Org/ou=Site"},
      {"MSEMS_EdkGateway_Section", "66000003", "01050000"},
      {"MSEMS_EdkGateway_Section", "6603001e", "/o=Org/ou=Site"},
  };
  // The seed spells its key "key" and the table asks for "KEY", so the lookup has to ignore case.
  for (const Row& r : rows) {
    std::string value;
    EXPECT_TRUE(ReadProfileString(file, r.section, r.key, value)) << r.section << "/" << r.key;
    EXPECT_EQ(value, r.value) << r.section << "/" << r.key;
  }
  // Writing again replaces, never repeats; removing a key leaves its section's other keys.
  ASSERT_EQ(WriteGatewayProfileService("/o=Org/ou=Site", "QuorvaneEXSRV1", "SRV2"), S_OK);
  // Lower-case names must find the section "Services" and the key "MSEMS_EdkGateway".
  ASSERT_EQ(RemoveProfileKey(file, "services", "msems_edkgateway"), S_OK);
  std::string text, value;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(file, text));
  // The second argument, repeated in the second write, contains "SRV1" too, so this also requires
  // that it does not appear in the file as plain text.
  EXPECT_EQ(text.find("SRV1"), std::string::npos);
  EXPECT_FALSE(ReadProfileString(file, "Services", "MSEMS_EdkGateway", value));
  EXPECT_TRUE(ReadProfileString(file, "Services", "MSPST MS", value));
}

}  // namespace
