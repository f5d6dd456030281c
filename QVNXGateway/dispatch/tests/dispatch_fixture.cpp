/*
 * Wires a CallThread to a message list and gives tests the steps to submit messages, wait for
 * workers and look at the results. Make must run before any step that uses the dispatcher; a test
 * then typically submits, runs a pass, waits for the workers and reads Queue or Finished. Queue
 * state is read under the dispatch lock, while the finished counts have their own mutex because
 * workers raise them.
 */
#include "QVNXGateway/dispatch/tests/dispatch_fixture.h"

#include <chrono>
#include <thread>

#include "QVNXGateway/events/event_writers.h"

DispatchTest::DispatchTest() = default;

// Held engines are let go first, since destroying the dispatcher joins its workers and a held one
// would not end. The explicit resets matter too: by member order the finished counts, their mutex
// and the message list would be destroyed before the dispatcher, while a worker could still be
// completing a message.
DispatchTest::~DispatchTest() {
  engines_.OpenAll();
  calls_.reset();
  messages_.reset();
  SetDebugMask(0);
}

void DispatchTest::Make(std::string kitConfig, bool startDispatcher) {
  CallThread::Options options;
  options.IdFile = root_.path() / "MessageID.dat";
  options.KitConfigFile = std::move(kitConfig);
  options.StartDispatcher = startDispatcher;
  calls_ = std::make_unique<CallThread>(&stats_, lock_, options);
  calls_->SetCounterDirectory(nullptr);
  // The list takes the dispatcher in its constructor, so the dispatcher is built first and learns
  // of the list through SetMessageList below.
  messages_ = std::make_unique<MessageList>(&stats_, calls_.get());
  MessageListHooks hooks;
  hooks.LogMessage = [this](const MessageRecord& m) {
    std::lock_guard<std::mutex> l(finishedMutex_);
    // Counts are kept by text, so messages with equal texts share one count, and a message that is
    // held and completed again later counts twice.
    ++finished_[m.Text];
  };
  messages_->SetHooks(hooks);
  calls_->SetMessageList(messages_.get());
}

std::string DispatchTest::Alpha(const std::string& accessList, const std::string& pins) {
  return "A/" + accessList + "/" + pins + "///160/0/0/ffffff/ffffff";
}

MessageRecord* DispatchTest::Submit(const std::string& deviceAddress, const std::string& text) {
  return SubmitTo({deviceAddress}, text);
}

MessageRecord* DispatchTest::SubmitTo(const std::vector<std::string>& deviceAddresses, const std::string& text) {
  // Held for the whole submission, so that no dispatch pass sees the message before its recipients
  // and calls are complete.
  qvnx::sync::CriticalSectionLock lock(lock_);
  MessageRecord* m = messages_->AddMessage("Ann", "Bob", deviceAddresses.at(0), text);
  EXPECT_NE(m, nullptr);
  for (size_t i = 1; i < deviceAddresses.size(); ++i) {
    auto r = std::make_unique<RecipientRecord>();
    r->Index = static_cast<int32_t>(i);
    r->DeviceAddress = deviceAddresses[i];
    r->DirectoryName = r->DisplayName = "Bob" + std::to_string(i);
    m->Recipients.push_back(std::move(r));
  }
  std::string ids;
  calls_->AddCalls("", "", m, ids);
  if (messages_->CheckMessageCompletion(m) == 1) messages_->DeleteMessage(m);
  return m;
}

void DispatchTest::WaitForWorkers() {
  WaitForWorkerCount(0);
  calls_->ReapThreads(true);
}

void DispatchTest::WaitForWorkerCount(int32_t count) {
  // Polls in real time, about 10 seconds at most (2000 times 5 ms), because the fake clock does
  // not advance by itself.
  for (int i = 0; i < 2000 && calls_->WorkerCount() > count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_LE(calls_->WorkerCount(), count);
}

std::vector<CallView> DispatchTest::Queue() {
  std::vector<CallView> out;
  qvnx::sync::CriticalSectionLock lock(lock_);
  calls_->VisitCalls([&](const CallRecord& c) {
    CallView v;
    v.entry = c.CurrentEntry();
    v.index = c.ChainIndex;
    v.taken = c.IsTaken();
    // 99 stands for a page that has no status to read, so it shows up in a comparison of statuses.
    for (const auto& p : c.Pages) v.statuses.push_back(p->Status != nullptr ? p->Status->load() : 99);
    out.push_back(v);
  });
  return out;
}

int DispatchTest::Finished(const std::string& text) const {
  std::lock_guard<std::mutex> l(finishedMutex_);
  auto it = finished_.find(text);
  return it == finished_.end() ? 0 : it->second;
}

std::vector<std::string> DispatchTest::TraceLines() const {
  std::vector<std::string> out;
  for (const auto& r : events_.WithId(1001)) out.push_back(r.strings.empty() ? "" : r.strings[0]);
  return out;
}
