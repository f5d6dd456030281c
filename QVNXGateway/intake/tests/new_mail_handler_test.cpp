// The intake of MTS-OUT while the service runs: a worker whose reading of the folder fails does not end
// quietly, leaving a service without intake; it stops the service with exit code 1359 and an event.

#include "QVNXGateway/intake/new_mail_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QVNXGateway/exchange/tests/exchange_fixture.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"

namespace {

using namespace exchange_testing;

class NewMailHandlerTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    CreateServiceEvents();
  }
  void TearDown() override {
    SignalServiceStop();
    EXPECT_EQ(WaitForNewMailHandler(), S_OK);
    ResetProcessStateForTest();
    ExchangeTest::TearDown();
  }

  static std::filesystem::path MtsOut() { return mapi::FolderFiles(mapi::kMtsOutFolder).Directory(); }

  // On the worker, between two looks at the folder: MTS-OUT becomes a file, so the next look fails.
  static uint32_t SpoilTheFolder(NewMailHandlerBlock&) {
    const std::filesystem::path mtsOut = MtsOut();
    std::filesystem::remove_all(mtsOut);
    std::ofstream(mtsOut) << "not a folder";
    return 0;
  }
};

TEST_F(NewMailHandlerTest, AFolderThatCannotBeReadStopsTheServiceWith1359) {
  SavedMessage(*mts_out_, {mapi::PropValue::String(mapi::PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  ASSERT_EQ(StartNewMailHandler(0, 0xFFFFFFFF, 1000, 1, "QVNX", "\\out\\", SpoilTheFolder), S_OK);

  ASSERT_TRUE(GetStopEvent()->Wait(20000)) << "the service runs on without intake";
  EXPECT_EQ(Process().exit_code.load(), kExitInternalError);
  EXPECT_NE(Events().find("The intake of MTS-OUT failed: the folder could not be read"), std::string::npos)
      << Events();
  std::filesystem::remove(MtsOut());
}

}  // namespace
