#pragma once
// The queue of the call list: calls in arrival order, plus an index of the alphanumeric calls by the
// values a new page must share with a call to join it (access list, password, maximum page length,
// baud rate, pages per call). Matching a page then looks only at the calls with the same values, in
// arrival order, instead of walking the whole queue.
//
// Not thread-safe: CallList uses it under its busy flag.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QVNXGateway/flow/call_record.h"

class CallQueue {
 public:
  using Visitor = std::function<bool(CallRecord&)>;  // true stops the walk at that call

  // Appends the call at the tail and indexes it.
  CallRecord* Append(std::unique_ptr<CallRecord> call);
  // Takes the call out; nullptr when it is not queued.
  std::unique_ptr<CallRecord> Remove(CallRecord* call);
  // Moves a queued call to the tail, behind every call queued before now; false when it is not queued.
  bool MoveToBack(CallRecord* call);
  // Files the call again under its current values (after the values it is indexed by changed).
  void Reindex(CallRecord& call);
  // Every call, in arrival order, until `visit` returns true; returns that call or nullptr.
  CallRecord* FindFirst(const Visitor& visit) const;
  // The indexed calls with the same matching values as `like`, in arrival order, until `visit` returns
  // true; returns that call or nullptr.
  CallRecord* FindCandidate(const CallRecord& like, const Visitor& visit) const;
  // Empties the queue and hands over every call in arrival order.
  std::vector<std::unique_ptr<CallRecord>> TakeAll();

  size_t size() const { return m_calls.size(); }
  bool empty() const { return m_calls.empty(); }

  // The index key of a call: empty for numeric calls, which never take further pages.
  static std::string MatchKey(const CallRecord& call);

 private:
  void Unindex(CallRecord& call);

  std::map<uint64_t, std::unique_ptr<CallRecord>> m_calls;
  std::unordered_map<std::string, std::map<uint64_t, CallRecord*>> m_index;
  uint64_t m_nextSeq = 1;
};
