// The owner's reset (ResetProcessStateForTest) is the one reset tests use between cases: whatever a
// service run leaves in the process-wide state must not reach the next case.

#include <gtest/gtest.h>

#include <memory>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/gateway/main_worker.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"

namespace {

// What a standalone run that stopped with a failure leaves behind.
void LeaveAStoppedStandaloneRun() {
  CreateServiceEvents();
  SignalServiceStop();
  SetServiceExitCode(kExitInternalError, 7);
  SelectGatewayMode("QuorvaneSV");
  SetEventSourceName("QuorvaneSV");
  ASSERT_EQ(SetGatewayEventSource(RegisterGatewayEventSource()), S_OK);
  SetGatewayShutdown();
  ASSERT_TRUE(TakeObjectsFromMainWorker());
  Shell().stop_check_point.store(5);
  FailShellThreadStartForTest(ShellThread::kMainWorker);
}

TEST(ProcessStateReset, LeavesNothingOfAServiceRunForTheNextCase) {
  LeaveAStoppedStandaloneRun();

  ResetProcessStateForTest();

  EXPECT_EQ(GetStopEvent(), nullptr);
  EXPECT_EQ(Process().exit_code.load(), 0u);
  EXPECT_EQ(Process().specific_exit_code.load(), 0u);
  EXPECT_EQ(IsServiceMode(), 1);
  EXPECT_TRUE(IsExchangeMode());
  EXPECT_EQ(GetEventSourceName(), "QuorvaneEX");
  EXPECT_EQ(GetGatewayEventSourceName(), "");
  EXPECT_EQ(GetNewMailEvent(), nullptr);
  EXPECT_FALSE(IsGatewayShutdown());
  EXPECT_EQ(Shell().stop_check_point.load(), 0u);
  std::unique_ptr<qvnx::sync::Thread> worker = StartShellThread(ShellThread::kMainWorker, [] {});
  ASSERT_NE(worker, nullptr);
  worker->Join();
  // The main worker is "not begun" again: the logoff could take its objects once more.
  EXPECT_TRUE(TakeObjectsFromMainWorker());
  ResetProcessStateForTest();
}

}  // namespace
