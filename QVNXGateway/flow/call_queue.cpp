/*
 * Keeps an owning map and a matching index in step: the map holds each call under its sequence
 * number, and the index files a plain pointer under the same number in a bucket per match key.
 * Ascending numbers are arrival order in both, so moving a call to the tail means removing it and
 * appending it under a new number. Each call carries its own number and key, which lets it be
 * taken out of both without a walk.
 */
#include "QVNXGateway/flow/call_queue.h"

namespace {

// The length prefix keeps neighbouring fields apart: "ab" and "c" give 2:ab1:c, while "a" and "bc"
// give 1:a2:bc.
void AppendField(std::string& key, const std::string& text) {
  key += std::to_string(text.size());
  key += ':';
  key += text;
}

}  // namespace

std::string CallQueue::MatchKey(const CallRecord& call) {
  if (call.Alphanumeric == 0) return {};
  std::string key = "A";
  AppendField(key, call.AccessList);
  AppendField(key, call.Password);
  key += '|' + std::to_string(call.MaxPageLength) + '|' + std::to_string(call.Baud) + '|' +
         std::to_string(call.MaxPagesPerCall);
  return key;
}

CallRecord* CallQueue::Append(std::unique_ptr<CallRecord> call) {
  CallRecord* raw = call.get();
  raw->m_queueSeq = m_nextSeq++;
  m_calls.emplace(raw->m_queueSeq, std::move(call));
  Reindex(*raw);
  return raw;
}

void CallQueue::Unindex(CallRecord& call) {
  if (call.m_matchKey.empty()) return;
  // Looks under the stored key, not a fresh one, because the call's fields may already have
  // changed.
  auto bucket = m_index.find(call.m_matchKey);
  if (bucket != m_index.end()) {
    bucket->second.erase(call.m_queueSeq);
    if (bucket->second.empty()) m_index.erase(bucket);
  }
  call.m_matchKey.clear();
}

void CallQueue::Reindex(CallRecord& call) {
  Unindex(call);
  call.m_matchKey = MatchKey(call);
  if (!call.m_matchKey.empty()) m_index[call.m_matchKey].emplace(call.m_queueSeq, &call);
}

std::unique_ptr<CallRecord> CallQueue::Remove(CallRecord* call) {
  if (call == nullptr || call->m_queueSeq == 0) return nullptr;
  auto it = m_calls.find(call->m_queueSeq);
  if (it == m_calls.end() || it->second.get() != call) return nullptr;
  Unindex(*call);
  std::unique_ptr<CallRecord> owned = std::move(it->second);
  m_calls.erase(it);
  // Zero marks the call as not queued, so a second Remove returns nullptr.
  owned->m_queueSeq = 0;
  return owned;
}

bool CallQueue::MoveToBack(CallRecord* call) {
  std::unique_ptr<CallRecord> owned = Remove(call);
  if (owned == nullptr) return false;
  Append(std::move(owned));
  return true;
}

CallRecord* CallQueue::FindFirst(const Visitor& visit) const {
  for (const auto& [seq, call] : m_calls) {
    if (visit(*call)) return call.get();
  }
  return nullptr;
}

CallRecord* CallQueue::FindCandidate(const CallRecord& like, const Visitor& visit) const {
  std::string key = MatchKey(like);
  if (key.empty()) return nullptr;
  auto bucket = m_index.find(key);
  if (bucket == m_index.end()) return nullptr;
  for (const auto& [seq, call] : bucket->second) {
    if (visit(*call)) return call;
  }
  return nullptr;
}

std::vector<std::unique_ptr<CallRecord>> CallQueue::TakeAll() {
  std::vector<std::unique_ptr<CallRecord>> all;
  all.reserve(m_calls.size());
  for (auto& [seq, call] : m_calls) {
    call->m_queueSeq = 0;
    call->m_matchKey.clear();
    all.push_back(std::move(call));
  }
  m_calls.clear();
  m_index.clear();
  return all;
}
