/*
 * Exercises the registry side of the configuration in both directions, each test under a TempRoot
 * of its own so that the keys of one do not reach another. The first checks the single readers
 * value by value; the second loads a standalone configuration built by hand; the third writes the
 * defaults and loads them back. LoadConfiguration(false) fills one shared configuration, which the
 * tests then fetch with Configuration().
 */
#include <gtest/gtest.h>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/registry_readers.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::DwordValue;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::registry::RegValue;
using qvnx::testing::TempRoot;

// Create also opens a key that exists, keeping its values. The check is an EXPECT because gtest's
// ASSERT macros return without a value and do not compile in a function that returns one.
RegKey MakeKey(const std::string& service, const std::string& subkey) {
  RegKey key;
  EXPECT_EQ(key.Create(Hive::kLocalMachine, ServiceKeyPath(service, subkey)), ERROR_SUCCESS);
  return key;
}

// The three readers run over the same values from the markers "old", 99 and true; a marker that
// survives shows that a failed read left its output alone.
TEST(RegistryReaders, ReadOnlyWhatTheyCanAndChangeNothingElse) {
  TempRoot root;
  RegKey key = MakeKey("QuorvaneSV", "Parameters");
  ASSERT_EQ(key.SetString("Text", "C:\\x"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("Expand", "%ROOT%", qvnx::registry::REG_EXPAND_SZ), ERROR_SUCCESS);
  // The length is given because a plain literal would end at the zero byte; of the five stored
  // bytes the string reader gives back "ab".
  ASSERT_EQ(key.SetValue("Cut", RegValue{qvnx::registry::REG_SZ, std::string("ab\0cd", 5)}), ERROR_SUCCESS);
  // The same 32 bits read as int32_t are -2.
  ASSERT_EQ(key.SetDword("Number", 0xFFFFFFFE), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Zero", 0), ERROR_SUCCESS);
  // Little-endian, so 07 00 00 00 is 7; the three-byte value below fails the size rule.
  ASSERT_EQ(key.SetBinary("Four", std::string("\x07\x00\x00\x00", 4)), ERROR_SUCCESS);
  ASSERT_EQ(key.SetBinary("Three", std::string("\x07\x00\x00", 3)), ERROR_SUCCESS);

  const HRESULT kMissing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const HRESULT kBadType = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  struct Case {
    const char* name;
    HRESULT string_hr;
    const char* string_value;  // what the string reader leaves (starting from "old")
    HRESULT dword_hr;
    int32_t dword_value;  // what the number reader leaves (starting from 99)
    bool flag_value;      // what the flag reader leaves (starting from true)
  };
  // A value of the wrong type or size gives ERROR_INVALID_DATA, an absent one
  // ERROR_FILE_NOT_FOUND. "Expand" comes back with its %ROOT% unexpanded.
  const Case cases[] = {
      {"Text", S_OK, "C:\\x", kBadType, 99, true},
      {"Expand", S_OK, "%ROOT%", kBadType, 99, true},
      {"Cut", S_OK, "ab", kBadType, 99, true},
      {"Number", kBadType, "old", S_OK, -2, true},
      {"Zero", kBadType, "old", S_OK, 0, false},
      {"Four", kBadType, "old", S_OK, 7, true},
      {"Three", kBadType, "old", kBadType, 99, true},
      {"Missing", kMissing, "old", kMissing, 99, true},
  };
  for (const Case& c : cases) {
    std::string s = "old";
    int32_t n = 99;
    bool f = true;
    EXPECT_EQ(ReadRegistryString(key, c.name, s), c.string_hr) << c.name;
    EXPECT_EQ(s, c.string_value) << c.name;
    EXPECT_EQ(ReadRegistryDword(key, c.name, n), c.dword_hr) << c.name;
    EXPECT_EQ(n, c.dword_value) << c.name;
    // The flag reader fails on the same values as the number reader, with the same code, so it
    // shares dword_hr. Starting from true, only "Zero" can show that it writes: 0 turns it false.
    EXPECT_EQ(ReadRegistryFlag(key, c.name, f), c.dword_hr) << c.name;
    EXPECT_EQ(f, c.flag_value) << c.name;
  }

  std::string path = "old";
  EXPECT_EQ(ReadADPath("QuorvaneEX", path), kMissing);  // no key
  EXPECT_EQ(path, "old");
  RegKey ex = MakeKey("QuorvaneEX", "Parameters");
  ASSERT_EQ(ex.SetString("ADPath", "CN=QVNX,CN=Connections,CN=RG,CN=Configuration"), ERROR_SUCCESS);
  EXPECT_EQ(ReadADPath("QuorvaneEX", path), S_OK);
  EXPECT_EQ(path, "CN=QVNX,CN=Connections,CN=RG,CN=Configuration");
}

// Loads a configuration from values of right and wrong types. A value of the wrong type, or one
// outside the standalone set, leaves its setting at the default, so `want` starts from the
// defaults and lists just the exceptions.
TEST(StandaloneConfiguration, ReadFromTheConfigurationKeysAndPreferences) {
  TempRoot root;
  RegKey general = MakeKey("QuorvaneSV", "Configuration\\General");
  EXPECT_EQ(general.SetString("MessageFormat", "%m"), ERROR_SUCCESS);
  EXPECT_EQ(general.SetString("RetryCounter", "3"), ERROR_SUCCESS);
  EXPECT_EQ(general.SetDword("MaxTextMessagesPerMessage", 2), ERROR_SUCCESS);
  RegKey modems = MakeKey("QuorvaneSV", "Configuration\\Modems");
  EXPECT_EQ(modems.SetString("PortList", "COM1~COM2"), ERROR_SUCCESS);
  EXPECT_EQ(modems.SetDword("AreaCode", 555), ERROR_SUCCESS);  // wrong type: the default stays
  RegKey logging = MakeKey("QuorvaneSV", "Configuration\\Logging");
  EXPECT_EQ(logging.SetDword("Enable", 0), ERROR_SUCCESS);
  EXPECT_EQ(logging.SetDword("NewFile", 7), ERROR_SUCCESS);  // nonzero is on
  EXPECT_EQ(logging.SetDword("MaximumSize", 250), ERROR_SUCCESS);
  // A path that names the Windows program directory is replaced by the service's own program
  // directory, which is why `want.Directory` is `program`; the SMTP path below is kept as given.
  EXPECT_EQ(logging.SetString("Directory", "C:\\Program Files\\QuorvaneSV"), ERROR_SUCCESS);
  EXPECT_EQ(logging.SetString("SMTPLoggingDirectory", "/var/log/smtp"), ERROR_SUCCESS);
  EXPECT_EQ(logging.SetDword("SMTPLogging", 1), ERROR_SUCCESS);
  RegKey prefs = MakeKey("QuorvaneSV", "Preferences");
  EXPECT_EQ(prefs.SetDword("BadTimeAutoResubmit", 2), ERROR_SUCCESS);
  // Values the standalone service has no source for are ignored even when present.
  EXPECT_EQ(general.SetString("ServerName", "gw01"), ERROR_SUCCESS);
  EXPECT_EQ(general.SetDword("HeartbeatInterval", 5), ERROR_SUCCESS);

  LoadConfiguration(false);
  const GatewayConfiguration& got = Configuration();
  const std::string program = qvnx::base::ProgramDirectory().string();

  GatewayConfiguration want;
  static_cast<config::ConnectorConfig&>(want) = config::DefaultConnectorConfig(program);
  want.MessageFormat = "%m";
  want.RetryCounter = "3";
  want.MaxTextMessagesPerMessage = 2;
  want.PortList = "COM1~COM2";
  want.Enable = false;
  want.NewFile = true;
  want.MaximumSize = 250;
  want.Directory = program;
  want.SMTPLoggingDirectory = "/var/log/smtp";
  want.SMTPLogging = true;
  want.BadTimeAutoResubmit = true;
  // Only the ConnectorConfig part is compared here; the preferences and the address type are
  // checked one by one below.
  EXPECT_EQ(static_cast<const config::ConnectorConfig&>(got), static_cast<const config::ConnectorConfig&>(want));
  EXPECT_TRUE(got.BadTimeAutoResubmit);
  EXPECT_EQ(got.RemindersFromAddress, kDefaultRemindersFromAddress);
  EXPECT_EQ(got.AddressType, "PAGE");

  // The default address stands only while the value is missing; a second load picks up the new
  // one.
  EXPECT_EQ(prefs.SetString("RemindersFromAddress", "pager@example.com"), ERROR_SUCCESS);
  LoadConfiguration(false);
  EXPECT_EQ(Configuration().RemindersFromAddress, "pager@example.com");

  FreeConfiguration();
  EXPECT_EQ(Configuration().MessageFormat, "");
  EXPECT_EQ(Configuration().Directory, "");
  EXPECT_EQ(Configuration().RemindersFromAddress, "");
}

// WriteStandaloneDefaults must add to what is there: "Extra" lies in a key it writes to and the
// preference in one it does not touch, and both have to survive.
TEST(StandaloneConfiguration, WrittenDefaultsReadBackAsTheDefaults) {
  TempRoot root;
  RegKey prefs = MakeKey("QuorvaneSV", "Preferences");
  EXPECT_EQ(prefs.SetDword("BadTimeAutoResubmit", 1), ERROR_SUCCESS);
  RegKey logging = MakeKey("QuorvaneSV", "Configuration\\Logging");
  EXPECT_EQ(logging.SetString("Extra", "kept"), ERROR_SUCCESS);

  EXPECT_EQ(WriteStandaloneDefaults(), S_OK);
  const std::string program = qvnx::base::ProgramDirectory().string();

  struct Want {
    const char* subkey;
    const char* name;
    RegValue value;
  };
  // The stored type follows the kind of setting: flags and numbers are REG_DWORD and texts REG_SZ,
  // so RetryCounter is the string "5" while MaxTextMessagesPerMessage is the number 5.
  const Want wants[] = {
      {"Parameters", "Debug", DwordValue(0)},
      {"Configuration\\General", "RetryCounter", {qvnx::registry::REG_SZ, "5"}},
      {"Configuration\\General", "MaxTextMessagesPerMessage", DwordValue(5)},
      {"Configuration\\Modems", "AreaCode", {qvnx::registry::REG_SZ, ""}},
      {"Configuration\\Modems", "DialingPrefix", {qvnx::registry::REG_SZ, ""}},
      {"Configuration\\Modems", "PortList", {qvnx::registry::REG_SZ, ""}},
      {"Configuration\\Modems", "InitStringList", {qvnx::registry::REG_SZ, ""}},
      {"Configuration\\Logging", "Enable", DwordValue(1)},
      {"Configuration\\Logging", "ProgressLogging", DwordValue(0)},
      {"Configuration\\Logging", "SMTPLogging", DwordValue(0)},
      {"Configuration\\Logging", "Format", DwordValue(0)},
      {"Configuration\\Logging", "Style", DwordValue(1)},
      {"Configuration\\Logging", "NewFile", DwordValue(0)},
      {"Configuration\\Logging", "Interval", DwordValue(0)},
      {"Configuration\\Logging", "LimitNumber", DwordValue(0)},
      {"Configuration\\Logging", "MaximumNumber", DwordValue(1)},
      {"Configuration\\Logging", "LimitSize", DwordValue(0)},
      {"Configuration\\Logging", "MaximumSize", DwordValue(100)},
      {"Configuration\\Logging", "Directory", {qvnx::registry::REG_SZ, program}},
      {"Configuration\\Logging", "ProgressLoggingDirectory", {qvnx::registry::REG_SZ, program}},
      {"Configuration\\Logging", "SMTPLoggingDirectory", {qvnx::registry::REG_SZ, program}},
      {"Configuration\\Logging", "Extra", {qvnx::registry::REG_SZ, "kept"}},
      {"Preferences", "BadTimeAutoResubmit", DwordValue(1)},
  };
  size_t written = 0;
  for (const Want& w : wants) {
    RegKey key;
    ASSERT_EQ(key.Open(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV", w.subkey)), ERROR_SUCCESS) << w.subkey;
    RegValue got;
    ASSERT_EQ(key.QueryValue(w.name, got), ERROR_SUCCESS) << w.name;
    EXPECT_EQ(got.type, w.value.type) << w.name;
    EXPECT_EQ(got.data, w.value.data) << w.name;
  }
  // Counting what the keys really hold catches a value written beyond the table. Preferences is
  // not counted: 1 in Parameters, 2 in General, 4 in Modems and 15 in Logging make 22.
  for (const char* subkey :
       {"Parameters", "Configuration\\General", "Configuration\\Modems", "Configuration\\Logging"}) {
    RegKey key;
    ASSERT_EQ(key.Open(Hive::kLocalMachine, ServiceKeyPath("QuorvaneSV", subkey)), ERROR_SUCCESS);
    std::vector<std::pair<std::string, RegValue>> values;
    EXPECT_EQ(key.EnumValues(values), ERROR_SUCCESS);
    written += values.size();
  }
  EXPECT_EQ(written, 22u);  // the 21 values above and "Extra"; no MessageFormat

  // MessageFormat was not written, so this also shows that an absent value keeps its built-in
  // default.
  LoadConfiguration(false);
  GatewayConfiguration want;
  static_cast<config::ConnectorConfig&>(want) = config::DefaultConnectorConfig(program);
  EXPECT_EQ(static_cast<const config::ConnectorConfig&>(Configuration()),
            static_cast<const config::ConnectorConfig&>(want));
}

}  // namespace
