/*
 * Lets a test play the message flow without any lists behind it. The constructor and destructor
 * set and clear the one installed flow, so two of these must not overlap. Calls and answers go
 * through plain fields guarded by `mu`, which a test sets before the call and reads afterwards.
 */
#pragma once
// A message flow for the tests of the local server's classes: records what the classes hand it and
// answers with what the test set. Installed for its lifetime.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QVNXGateway/com/com_flow.h"
#include "platform/sync/event.h"

class FakeFlow final : public ComMessageFlow {
 public:
  struct Submission {
    std::string from, to, address, message;
  };

  FakeFlow() { SetComMessageFlow(this); }
  ~FakeFlow() override { ClearComMessageFlow(); }

  HRESULT SubmitMessage(const std::string& from_name, const std::string& to_name, const std::string& device_address,
                        const std::string& message, std::string& id_list) override {
    // The wait comes before `mu` is taken, so a test can still call Submissions() while a
    // submission hangs here. `block` is read without the lock and has to be set before the
    // submitting thread starts.
    if (block) {
      entered.Set();
      release.Wait(qvnx::sync::kInfinite);
    }
    std::lock_guard<std::mutex> g(mu);
    submissions.push_back({from_name, to_name, device_address, message});
    id_list = ids;
    return submit_result;
  }
  HRESULT SnapshotCalls(std::vector<std::optional<ComCallRow>>& out) override {
    std::lock_guard<std::mutex> g(mu);
    // A failure wins over a missing call thread, and in both cases `out` is left as it was.
    if (FAILED(snapshot_result)) return snapshot_result;
    if (!have_call_thread) return S_FALSE;
    out = rows;
    return S_OK;
  }
  bool LogGroupSend(const std::string& from_name, const std::string& group_name,
                    const std::string& message) override {
    std::lock_guard<std::mutex> g(mu);
    group_sends.push_back(from_name + "|" + group_name + "|" + message);
    return group_log_ok;
  }
  bool StartReminderScan() override {
    ++reminder_scans;
    return true;
  }

  std::vector<Submission> Submissions() {
    std::lock_guard<std::mutex> g(mu);
    return submissions;
  }

  std::mutex mu;
  std::vector<Submission> submissions;
  std::vector<std::string> group_sends;
  std::vector<std::optional<ComCallRow>> rows;
  bool have_call_thread = true;
  std::string ids = "41;42";
  HRESULT submit_result = S_OK;
  HRESULT snapshot_result = S_OK;
  bool group_log_ok = true;
  std::atomic<int> reminder_scans{0};
  // With `block` set, SubmitMessage signals `entered` and waits for `release`.
  bool block = false;
  qvnx::sync::Event entered{qvnx::sync::ResetMode::kManual};
  // Being a manual-reset event, it stays set once signalled, so later blocked submissions pass
  // straight through.
  qvnx::sync::Event release{qvnx::sync::ResetMode::kManual};
};
