/*
 * Answers address lookups from a list held in memory, scanning it and comparing without regard to
 * case. The three Find methods work alike under one mutex: clear the result, let a planned failure
 * take its turn, then copy out the matches in insertion order. Finding nothing is S_OK with an
 * empty list.
 */
#include "platform/base/strings.h"
#include "platform/mapi/address_source.h"

namespace qvnx::mapi {

bool MatchesName(const AbEntry& e, std::string_view name, bool exact) {
  if (exact) return base::EqualsNoCase(e.display_name, name);
  // An empty string is a prefix of any name, so a blank search would otherwise match every entry.
  if (name.empty()) return false;
  return base::StartsWithNoCase(e.display_name, name) || base::StartsWithNoCase(e.alias, name) ||
         base::EqualsNoCase(e.smtp_address, name);
}

bool MatchesProxy(const AbEntry& e, std::string_view type, std::string_view address) {
  if (base::EqualsNoCase(type, "EX") && base::EqualsNoCase(e.legacy_dn, address)) return true;
  if (base::EqualsNoCase(type, "SMTP") && base::EqualsNoCase(e.smtp_address, address)) return true;
  std::string want = std::string(type) + ":" + std::string(address);
  for (const std::string& p : e.proxy_addresses)
    if (base::EqualsNoCase(p, want)) return true;
  return false;
}

MemoryAddressSource::MemoryAddressSource(std::vector<AbEntry> entries) : entries_(std::move(entries)) {}

void MemoryAddressSource::Add(AbEntry e) {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.push_back(std::move(e));
}

void MemoryAddressSource::FailNextCalls(int count, HRESULT hr) {
  std::lock_guard<std::mutex> lock(mu_);
  fail_count_ = count;
  fail_hr_ = hr;
}

// Needs mu_ held, as it uses up the count. The lookups share that count: after FailNextCalls(2,
// hr) the next two calls fail, whichever methods they are.
bool MemoryAddressSource::Failing(HRESULT& hr) {
  if (fail_count_ <= 0) return false;
  --fail_count_;
  hr = fail_hr_;
  return true;
}

HRESULT MemoryAddressSource::FindByName(std::string_view name, bool exact, std::vector<AbEntry>& out) {
  std::lock_guard<std::mutex> lock(mu_);
  out.clear();
  HRESULT hr = S_OK;
  if (Failing(hr)) return hr;
  for (const AbEntry& e : entries_)
    if (MatchesName(e, name, exact)) out.push_back(e);
  return S_OK;
}

HRESULT MemoryAddressSource::FindByProxy(std::string_view type, std::string_view address, std::vector<AbEntry>& out) {
  std::lock_guard<std::mutex> lock(mu_);
  out.clear();
  HRESULT hr = S_OK;
  if (Failing(hr)) return hr;
  for (const AbEntry& e : entries_)
    if (MatchesProxy(e, type, address)) out.push_back(e);
  return S_OK;
}

HRESULT MemoryAddressSource::FindByLegacyDn(std::string_view dn, std::vector<AbEntry>& out) {
  std::lock_guard<std::mutex> lock(mu_);
  out.clear();
  HRESULT hr = S_OK;
  if (Failing(hr)) return hr;
  for (const AbEntry& e : entries_)
    if (!e.legacy_dn.empty() && base::EqualsNoCase(e.legacy_dn, dn)) out.push_back(e);
  return S_OK;
}

}  // namespace qvnx::mapi
