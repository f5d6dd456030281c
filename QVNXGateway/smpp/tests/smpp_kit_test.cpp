// Starting the SMSC kit for the SMPP engines: the events that say why it did not start, or what it
// started without.

#include "QVNXGateway/smpp/smpp_kit.h"

#include <gtest/gtest.h>

#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/eventlog/eventlog.h"
#include "platform/smsc/smsc.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Writes a configuration file, starts the SMSC kit from it and checks both the result and the
// events logged on the way. Each test first creates a temporary root, then passes its
// configuration text to StartWith, which returns the outcome and the captured events in a
// KitStart. A rejected setting must stop the start, while an unwritable PDU log must only be
// reported.
struct KitStart {
  bool up;
  std::vector<qvnx::eventlog::EventRecord> events;
};

KitStart StartWith(const std::string& config_text) {
  const fs::path file = qvnx::base::ProgramDirectory() / "SMPP.cfg";
  fs::create_directories(file.parent_path());
  EXPECT_TRUE(qvnx::base::WriteFileAtomic(file, config_text));
  // The sink has to exist before the start call, because the events under test are raised during
  // it.
  qvnx::eventlog::MemoryEventSink sink;
  KitStart start{StartSmscKit(file.string(), &CPageEngineSMPP::Callback), {}};
  start.events = sink.Records();
  uint32_t rc = 0;
  // Only a successful start is released, so a test can call StartWith again without the previous
  // kit still running.
  if (start.up) qvnx::smsc::sx_release(&rc);
  return start;
}

TEST(SmscKitStart, ABadConfigurationSaysWhyInEvent4003) {
  qvnx::testing::TempRoot root;
  struct Case {
    const char* text;
    const char* reason;  // part of the event's text
  } cases[] = {
      {"connect_timeout_ms = 100\nbogus = 1\n", "SMPP.cfg line 2: unknown setting 'bogus'"},
      {"pdu_log = /etc/pdu.log\n", "SMPP.cfg line 1: pdu_log"},
  };
  for (const Case& c : cases) {
    KitStart start = StartWith(c.text);
    EXPECT_FALSE(start.up) << c.text;
    // ASSERT rather than EXPECT: the lines below index events[0], which an empty list does not
    // have.
    ASSERT_EQ(start.events.size(), 1u) << c.text;
    EXPECT_EQ(start.events[0].event_id, 4003) << c.text;
    EXPECT_EQ(start.events[0].type, qvnx::eventlog::kError);
    // rfind with position 0 matches only at the beginning, so this checks the prefix.
    EXPECT_EQ(start.events[0].text.rfind("The SMPP engine could not be initialized.", 0), 0u) << start.events[0].text;
    EXPECT_NE(start.events[0].text.find(c.reason), std::string::npos) << start.events[0].text;
  }
}

TEST(SmscKitStart, APduLogThatCannotBeWrittenIsReportedAndTheKitStarts) {
  qvnx::testing::TempRoot root;
  KitStart start = StartWith("pdu_log = no-such-directory/pdu.log\n");
  EXPECT_TRUE(start.up);
  ASSERT_EQ(start.events.size(), 1u);
  EXPECT_EQ(start.events[0].type, qvnx::eventlog::kError);
  EXPECT_NE(start.events[0].text.find("no-such-directory/pdu.log"), std::string::npos) << start.events[0].text;
  EXPECT_NE(start.events[0].text.find("cannot be written"), std::string::npos) << start.events[0].text;

  start = StartWith("pdu_log = pdu.log\n");
  EXPECT_TRUE(start.up);
  EXPECT_TRUE(start.events.empty());
}

}  // namespace
