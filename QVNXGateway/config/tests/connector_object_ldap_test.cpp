// The Exchange-mode configuration read from a connector object on a real slapd: delivEITs values of
// several versions, extensionName, routingList, and a connector object that cannot be found.

#include <gtest/gtest.h>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/connector_object.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/events/event_writers.h"
#include "common/config/export_time.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "tests/support/slapd_fixture.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// The connector's path without the domain parts, as "ADPath" holds it in these tests. LDIF needs
// the full name, so kConnectorDn appends them; the lookup under test works from the shorter form.
const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
const std::string kConnectorDn = kConnectorRdns + ",DC=quorvane,DC=test";

// Standard padded Base64 for the "::" form of LDIF, since the values hold CR LF, which an LDIF
// line cannot carry in plain text. Three bytes make four characters; the single byte "A" (0x41)
// gives the indexes 16 and 16 and two pads, "QQ==".
std::string Base64(const std::string& bytes) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += k[(n >> 18) & 63];
    out += k[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? k[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? k[n & 63] : '=';
  }
  return out;
}

// A text of `version` whose lines 1 to 38 are `lines` (an empty entry is an empty line).
std::string Text(const std::string& version, std::vector<std::string> lines) {
  lines.resize(38);
  std::string text = version + "\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

class ConnectorObjectTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    SetADPath(kConnectorRdns);
  }

  void SetADPath(const std::string& path) {
    RegKey params;
    ASSERT_EQ(params.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneEX", "Parameters")), ERROR_SUCCESS);
    ASSERT_EQ(params.SetString("ADPath", path), ERROR_SUCCESS);
  }

  // Replaces the three attributes on the connector object (an empty list removes the attribute).
  void SetConnector(const std::optional<std::string>& extension_name, const std::vector<std::string>& deliv_eits,
                    const std::vector<std::string>& routing_list) {
    // An LDAP "replace" without values removes the attribute and succeeds when there is none, so
    // nothing of an earlier call survives. Each change must end with its "-" line.
    std::string ldif = "dn: " + kConnectorDn + "\nchangetype: modify\nreplace: extensionName\n";
    if (extension_name) ldif += "extensionName:: " + Base64(*extension_name) + "\n";
    ldif += "-\nreplace: delivEITs\n";
    for (const auto& v : deliv_eits) ldif += "delivEITs:: " + Base64(v) + "\n";
    ldif += "-\nreplace: routingList\n";
    for (const auto& v : routing_list) ldif += "routingList: " + v + "\n";
    ldif += "-\n";
    std::string error;
    ASSERT_TRUE(slapd().AddLdif(ldif, &error)) << error;
  }

  // What the configuration should be for `text`: the defaults with the text applied.
  static config::ConnectorConfig Expected(const std::string& text) {
    const std::string program = qvnx::base::ProgramDirectory().string();
    config::ConnectorConfig c = config::DefaultConnectorConfig(program);
    // The expected side runs the same parser, so comparing whole configurations tells which text
    // was chosen, not whether its lines are read right; the literal checks in the tests cover
    // that.
    if (!text.empty()) config::ParseConnectorConfig(text, program, c);
    return c;
  }

  // Returning the ConnectorConfig base leaves AddressType out of the comparison with Expected; it
  // is checked apart.
  static const config::ConnectorConfig& Loaded() { return Configuration(); }
};

// Checks which attribute value supplies the settings. Each text names its own server, so
// ServerName shows the source at once: the last delivEITs value with a usable version wins, even
// 9.0 after 10.0, and extensionName serves when there is none.
TEST_F(ConnectorObjectTest, VersionsOfTheConnectorObjectValues) {
  const std::string ten = Text("10.0", {"ten", "", "", "3", "1", "1", "4", "", "", "", "COM1~COM2", "ATZ~AT&F",
                                        "1", "0", "0", "0", "/var/log/q", "0", "1", "0", "1", "100", "%s %m", "15",
                                        "2", "30", "1", "/var/log/p", "ndr", "1", "bad", "1", "acct", "pw", "20",
                                        "%s", "1", "/var/log/s"});
  std::string nine = ten;
  nine.replace(0, 4, "9.0");
  nine.replace(nine.find("ten"), 3, "nine");
  const std::string seven = Text("7.0", {"seven", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                         "", "", "", "", "", "%m", "5", "", "", "", "", "", "", "", "1", "acct",
                                         "pw", "3", "x", "1", "/x"});
  const std::string five = Text("5.0", {"five", "", "", "", "1", "0"});
  // A 5.0 text counts in extensionName only. With this one in delivEITs the third case still loads
  // "five", and the fifth, without extensionName, falls to the defaults.
  const std::string five_in_deliv = Text("5.0", {"five in delivEITs", "", "", "", "0", "0"});

  struct Case {
    const char* label;
    std::optional<std::string> extension_name;
    std::vector<std::string> deliv_eits;
    std::vector<std::string> routing_list;
    std::string want_text;
    const char* want_server;
    const char* want_type;
  };
  const Case cases[] = {
      {"9.0 then 10.0", std::nullopt, {nine, ten}, {"SMS:*;1"}, ten, "ten", "SMS"},
      {"10.0 then 9.0", std::nullopt, {ten, nine}, {"Local:PAGE:*;1"}, nine, "nine", "PAGE"},
      {"5.0 in extensionName", five, {five_in_deliv}, {}, five, "five", "PAGE"},
      {"7.0 over extensionName", five, {seven}, {"SMS:*;1", "Local:TXT:555*;2"}, seven, "seven", "TXT"},
      {"no known version", std::nullopt, {"11.0\r\nlater\r\n", five_in_deliv}, {"nocolon"}, "", "", "PAGE"},
      {"nothing", std::nullopt, {}, {}, "", "", "PAGE"},
  };
  for (const Case& c : cases) {
    SetConnector(c.extension_name, c.deliv_eits, c.routing_list);
    LoadConfiguration(true);
    EXPECT_EQ(Loaded(), Expected(c.want_text)) << c.label;
    EXPECT_EQ(Loaded().ServerName, c.want_server) << c.label;
    EXPECT_EQ(Configuration().AddressType, c.want_type) << c.label;
  }

  // The edge cases spelled out: what each version leaves at its default.
  SetConnector(std::nullopt, {ten, nine}, {});
  LoadConfiguration(true);
  EXPECT_TRUE(Loaded().RemindersEnabled);
  EXPECT_EQ(Loaded().RemindersPassword, "pw");
  EXPECT_FALSE(Loaded().SMTPLogging);  // line 37 is not read for 9.0
  int32_t hour = 0, minute = 0;
  ASSERT_TRUE(config::SplitAutoExportTime(Loaded().AutoExportTime, hour, minute));
  EXPECT_EQ(hour * 100 + minute, 230);

  SetConnector(std::nullopt, {seven}, {});
  LoadConfiguration(true);
  EXPECT_EQ(Loaded().HeartbeatInterval, 5);
  EXPECT_FALSE(Loaded().RemindersEnabled);
  EXPECT_EQ(Loaded().RemindersAccount, "");
  EXPECT_EQ(Loaded().SMTPLoggingDirectory, qvnx::base::ProgramDirectory().string());
  EXPECT_EQ(Loaded().AutoExportTime, 0);  // lines 25 and 26 empty

  SetConnector(five, {}, {});
  LoadConfiguration(true);
  EXPECT_EQ(Loaded().MessageFormat, "From %f: %m");
}

// Takes a password through the whole round: BuildConnectorConfig stores it protected,
// LoadConfiguration decrypts it and FreeConfiguration clears it. The second half loads a text that
// this server's key cannot decrypt, where the password is lost but the account still arrives.
TEST_F(ConnectorObjectTest, ProtectedPasswordIsDecryptedAndKeptOutOfTheText) {
  config::ConnectorConfig written = config::DefaultConnectorConfig(qvnx::base::ProgramDirectory().string());
  written.RemindersEnabled = true;
  written.RemindersAccount = "reader";
  written.RemindersPassword = "s3cret pass";
  std::string text;
  ASSERT_EQ(config::BuildConnectorConfig(written, text), S_OK);
  ASSERT_EQ(text.find("s3cret"), std::string::npos);
  SetConnector(std::nullopt, {text}, {});

  LoadConfiguration(true);
  EXPECT_EQ(Configuration().RemindersPassword, "s3cret pass");
  EXPECT_EQ(Configuration().RemindersAccount, "reader");
  FreeConfiguration();
  EXPECT_EQ(Configuration().RemindersPassword, "");

  // A value protected under another server's key: the password stays empty, and the trace says so
  // without the value.
  std::string foreign;
  {
    // While this object lives, the text is protected with the key of its root. The block must end
    // before the load below, which has to run with the fixture's own root again.
    qvnx::testing::TempRoot other_server;
    ASSERT_EQ(config::BuildConnectorConfig(written, foreign), S_OK);
  }
  SetConnector(std::nullopt, {foreign}, {});
  qvnx::eventlog::MemoryEventSink events;
  // With only the reminder bit set, the load leaves exactly one event 1001; the mask goes back to
  // 0 so that later loads are not traced.
  SetDebugMask(kTraceReminders);
  LoadConfiguration(true);
  SetDebugMask(0);
  EXPECT_EQ(Configuration().RemindersPassword, "");
  EXPECT_EQ(Configuration().RemindersAccount, "reader");
  auto traces = events.WithId(1001);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_NE(traces[0].text.find("reminder password cannot be decrypted"), std::string::npos) << traces[0].text;
  // Thirty characters from the "{QVNX" mark are enough to recognise the stored value in the trace.
  // Without the mark substr would throw, which also fails the test.
  const std::string stored = foreign.substr(foreign.find("{QVNX"), 30);
  EXPECT_EQ(traces[0].text.find(stored), std::string::npos);
}

// A usable connector object is stored first, so the defaults seen below can only come from the
// failed lookup and not from an empty object.
TEST_F(ConnectorObjectTest, WithoutTheObjectTheDefaultsStand) {
  const std::string ten = Text("10.0", {"ten"});
  SetConnector(std::nullopt, {ten}, {"SMS:*;1"});
  struct Case {
    const char* label;
    std::string ad_path;
  };
  const Case cases[] = {
      {"no such object", "CN=Nobody,CN=Connections,CN=Configuration"},
      {"empty ADPath", ""},
  };
  for (const Case& c : cases) {
    SetADPath(c.ad_path);
    // The type starts with a marker because the failed read must leave it alone; a default such as
    // "PAGE" could not be told from a written one.
    std::string text, type = "unchanged";
    EXPECT_TRUE(FAILED(ReadConnectorConfiguration("QuorvaneEX", text, type))) << c.label;
    EXPECT_EQ(text, "") << c.label;
    EXPECT_EQ(type, "unchanged") << c.label;
    LoadConfiguration(true);
    EXPECT_EQ(Loaded(), Expected("")) << c.label;
    EXPECT_EQ(Configuration().AddressType, "PAGE") << c.label;
  }

  // No ADPath value at all reads the same as an empty one.
  RegKey params;
  ASSERT_EQ(params.Open(Hive::kLocalMachine, ServiceKeyPath("QuorvaneEX", "Parameters")), ERROR_SUCCESS);
  ASSERT_EQ(params.DeleteValue("ADPath"), ERROR_SUCCESS);
  LoadConfiguration(true);
  EXPECT_EQ(Loaded(), Expected(""));
}

}  // namespace
