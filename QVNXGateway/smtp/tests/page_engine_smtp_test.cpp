/*
 * Checks the SMTP engine's text rules without a server: how an access entry splits into address
 * template and character maximum, how a PIN and a template make a recipient, and where the
 * protocol log goes. Each test walks a table of inputs and expected results, and no page is queued
 * or sent.
 */
#include "QVNXGateway/smtp/page_engine_smtp.h"

#include <gtest/gtest.h>

#include "QVNXGateway/config/configuration.h"
#include "tests/support/temp_root.h"

namespace {

class SmtpEngineRulesTest : public ::testing::Test {
 protected:
  // The log path test changes the configuration, so the default is restored on both sides of a
  // test.
  void SetUp() override { SetConfigurationForTest(GatewayConfiguration{}); }
  void TearDown() override { SetConfigurationForTest(GatewayConfiguration{}); }
  qvnx::testing::TempRoot root_;
};

// A maximum of -1 means the entry sets none; a missing, empty, zero or negative number all end
// there. The prefix is matched in either case, and an entry of another protocol gives no template
// at all.
TEST_F(SmtpEngineRulesTest, EntryGivesTemplateAndMaximum) {
  struct Row {
    const char* entry;
    const char* wantTemplate;
    int32_t wantMaximum;
  } rows[] = {
      {"SMTP:%p@pager.example.com:160", "%p@pager.example.com", 160},
      {"smtp:%p@x.example", "%p@x.example", -1},
      {"SMTP:%p@x.example:0", "%p@x.example", -1},
      {"SMTP:%p@x.example:-5", "%p@x.example", -1},
      {"SMTP:%p@x.example:", "%p@x.example", -1},
      {"SMTP:", "", -1},
      {"SNPP:%p@x.example:50", "", -1},
  };
  for (const Row& row : rows) {
    CPageEngineSMTP engine(row.entry, 5, nullptr);
    EXPECT_EQ(engine.AddressTemplate(), row.wantTemplate) << row.entry;
    EXPECT_EQ(engine.MaxCharacters(), row.wantMaximum) << row.entry;
    // The entry itself is kept exactly as given, even where parsing rejected it.
    EXPECT_EQ(engine.AccessEntry(), row.entry);
  }
}

TEST_F(SmtpEngineRulesTest, RecipientFromTemplateAndPin) {
  struct Row {
    const char* addressTemplate;
    const char* pin;
    const char* want;
  } rows[] = {
      {"%p@pager.example.com", "1234", "1234@pager.example.com"},
      {"@pager.example.com", "5551234", "5551234@pager.example.com"},
      {"%p.%p@x.example", "77", "77.77@x.example"},
      {"%p@x.example", "%p", "%p@x.example"},  // the PIN itself is not read again
      {"", "5551234", "5551234"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CPageEngineSMTP::RecipientAddress(row.addressTemplate, row.pin), row.want)
        << row.addressTemplate << " with " << row.pin;
  }
}

// An empty path stands for no log, and a directory with or without its final slash gives the same
// path.
TEST_F(SmtpEngineRulesTest, LogFilePathOnlyWhenLoggingIsOn) {
  struct Row {
    bool logging;
    const char* directory;
    const char* want;
  } rows[] = {
      {false, "/var/log/qv", ""},
      {true, "/var/log/qv", "/var/log/qv/QVSMTP.log"},
      {true, "/var/log/qv/", "/var/log/qv/QVSMTP.log"},
  };
  for (const Row& row : rows) {
    GatewayConfiguration settings;
    settings.SMTPLogging = row.logging;
    settings.SMTPLoggingDirectory = row.directory;
    SetConfigurationForTest(settings);
    CPageEngineSMTP engine("SMTP:%p@x.example", 5, nullptr);
    EXPECT_EQ(engine.LogFilePath(), row.want) << row.logging << " " << row.directory;
  }
}

}  // namespace
