#pragma once
// The dispatcher under test: a CallThread whose passes the test drives (or whose dispatch thread runs on
// a fast clock), a message list, scripted engines, events in memory and a private root.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/dispatch/tests/scripted_engine.h"
#include "QVNXGateway/flow/message_list.h"
#include "common/statistics/message_statistics.h"
#include "platform/eventlog/eventlog.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

// One queued call as the tests look at it.
struct CallView {
  std::string entry;
  int32_t index = 0;
  bool taken = false;
  std::vector<int32_t> statuses;
};

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest();
  ~DispatchTest() override;

  // Builds the dispatcher (passes driven by the test unless `startDispatcher`).
  void Make(std::string kitConfig = {}, bool startDispatcher = false);
  // A device address with this access list, PIN list and maximum page length 160.
  static std::string Alpha(const std::string& accessList, const std::string& pins = "1234");
  // Submits a message with one recipient as the intake does, under the dispatch lock.
  MessageRecord* Submit(const std::string& deviceAddress, const std::string& text = "Hello");
  // The same with a recipient for each device address, in order.
  MessageRecord* SubmitTo(const std::vector<std::string>& deviceAddresses, const std::string& text);
  void Pass() { calls_->DispatchPass(); }
  // Waits (real time) until no worker runs and joins their threads.
  void WaitForWorkers();
  // Waits (real time) until at most `count` workers run.
  void WaitForWorkerCount(int32_t count);
  std::vector<CallView> Queue();
  // Messages finished (result lines written), by their alpha text.
  int Finished(const std::string& text) const;
  std::vector<std::string> TraceLines() const;

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  qvnx::sync::FakeClock clock_{1700000000};
  qvnx::sync::ScopedClock scopedClock_{&clock_};
  ScriptedEngines engines_;
  qvnx::sync::CriticalSection lock_;
  MessageStatistics stats_;
  std::unique_ptr<CallThread> calls_;
  std::unique_ptr<MessageList> messages_;
  mutable std::mutex finishedMutex_;
  std::map<std::string, int> finished_;
};
