/*
 * Files each claim under the provider with the same access entry and rotates due providers to the
 * tail, so that the others get their turn. A provider is picked with one of the GetNext calls, its
 * claims are copied out, and the work on them goes on without the lock. Setting a claim's Done
 * only marks it; a later PurgeClaims drops it once the provider is no longer busy.
 */
#include "QVNXGateway/flow/claim_check_list.h"

#include <algorithm>

#include "QVNXGateway/events/event_writers.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The number of an id as the SMSC and the provider write it; 0 when it holds none.
uint32_t ReadNumber(const std::string& text, int base) { return qvnx::base::StrToUL32(text, base); }

}  // namespace

ClaimCheckList::~ClaimCheckList() { DeleteAll(); }

bool ClaimCheckList::Lock() {
  if (m_busy.Acquire()) return true;
  TraceEvent(kTraceAlways, "ClaimCheckList: the list stayed busy; the operation was not done.");
  return false;
}

void ClaimCheckList::Unlock() { m_busy.Release(); }

ClaimProvider* ClaimCheckList::FindProvider(const std::string& accessEntry) {
  for (auto& provider : m_providers) {
    if (provider->AccessEntry == accessEntry) return provider.get();
  }
  return nullptr;
}

void ClaimCheckList::AddClaim(const std::string& claimId, const std::string& pin, const std::string& accessEntry,
                              const std::string& senderAddress, const std::string& sentTo,
                              const std::string& deviceAddress, int32_t reportFlag) {
  // The claim is filled in before the lock is taken, which keeps the time under the busy flag
  // short.
  const int64_t now = qvnx::sync::Now();
  auto claim = std::make_shared<ClaimCheck>();
  claim->ClaimId = claimId;
  claim->Pin = pin;
  claim->SenderAddress = senderAddress;
  claim->SentTo = sentTo;
  claim->DeviceAddress = deviceAddress;
  claim->Expiry = now + kClaimLifetimeSeconds;
  claim->ReportFlag = reportFlag;
  if (!Lock()) return;
  ClaimProvider* provider = FindProvider(accessEntry);
  if (provider == nullptr) {
    auto created = std::make_unique<ClaimProvider>();
    created->AccessEntry = accessEntry;
    created->NextCheck = now + kCheckIntervalSeconds;
    provider = created.get();
    m_providers.push_back(std::move(created));
  }
  provider->Claims.push_back(std::move(claim));
  Unlock();
}

std::shared_ptr<ClaimCheck> ClaimCheckList::FindClaim(const std::string& accessEntry, const std::string& id) {
  if (!Lock()) return nullptr;
  std::shared_ptr<ClaimCheck> exact;
  std::shared_ptr<ClaimCheck> converted;
  const uint32_t number = ReadNumber(id, 10);
  for (auto& provider : m_providers) {
    if (provider->AccessEntry != accessEntry) continue;
    for (auto& claim : provider->Claims) {
      // An exact match wins even when a converted one came earlier, so the walk goes on after a
      // converted match.
      if (claim->ClaimId == id) {
        exact = claim;
        break;
      }
      // For example, id "255" finds a claim stored as "FF". Zero is excluded because text without
      // a number also reads as 0 and would match other such ids.
      if (converted == nullptr && number != 0 && ReadNumber(claim->ClaimId, 16) == number) converted = claim;
    }
    if (exact != nullptr) break;
  }
  Unlock();
  return exact != nullptr ? exact : converted;
}

void ClaimCheckList::PurgeClaims() {
  const int64_t now = qvnx::sync::Now();
  if (!Lock()) return;
  for (auto& provider : m_providers) {
    // Finished claims of a busy provider stay until a purge finds it idle.
    if (provider->Busy.load() != 0) continue;
    std::erase_if(provider->Claims, [now](const std::shared_ptr<ClaimCheck>& claim) {
      return claim->Done.load() != 0 || claim->Expiry <= now;
    });
  }
  RemoveEmptyProviders();
  Unlock();
}

void ClaimCheckList::RemoveEmptyProviders() {
  // A busy provider stays: its claim-check thread still clears its busy flag at the end.
  std::erase_if(m_providers, [](const std::unique_ptr<ClaimProvider>& provider) {
    return provider->Claims.empty() && provider->Busy.load() == 0;
  });
}

ClaimProvider* ClaimCheckList::NextProviderOf(const char* prefix) {
  const int64_t now = qvnx::sync::Now();
  if (!Lock()) return nullptr;
  ClaimProvider* found = nullptr;
  for (auto it = m_providers.begin(); it != m_providers.end(); ++it) {
    ClaimProvider& provider = **it;
    // The prefixes are five characters long, so a size below 6 means that nothing follows the
    // colon.
    if (provider.Busy.load() != 0 || provider.AccessEntry.size() < 6 || !StartsWith(provider.AccessEntry, prefix) ||
        provider.NextCheck >= now) {
      continue;
    }
    // Due again 60 seconds after the stored time, so a provider that fell behind catches up.
    provider.NextCheck += kCheckIntervalSeconds;
    // Ownership leaves the slot before the erase, which would otherwise free the provider. The
    // erase invalidates the iterator, so the loop has to end in this pass.
    std::unique_ptr<ClaimProvider> moved = std::move(*it);
    m_providers.erase(it);
    found = moved.get();
    m_providers.push_back(std::move(moved));
    break;
  }
  Unlock();
  return found;
}

ClaimProvider* ClaimCheckList::GetNextSNPPProvider() { return NextProviderOf("SNPP:"); }
ClaimProvider* ClaimCheckList::GetNextWCTPProvider() { return NextProviderOf("WCTP:"); }

// The provider is reached through a plain pointer and must still be in the list; its busy mark is
// what keeps a purge from removing it.
void ClaimCheckList::CopyClaims(ClaimProvider* provider, std::vector<std::shared_ptr<ClaimCheck>>& claims) {
  if (provider == nullptr || !Lock()) return;
  claims.insert(claims.end(), provider->Claims.begin(), provider->Claims.end());
  Unlock();
}

std::vector<OpenClaim> ClaimCheckList::OpenClaims() {
  const int64_t now = qvnx::sync::Now();
  std::vector<OpenClaim> open;
  if (!Lock()) return open;
  for (const auto& provider : m_providers) {
    for (const auto& claim : provider->Claims) {
      // A claim whose expiry equals now counts as expired, as in PurgeClaims.
      if (claim->Done.load() == 0 && claim->Expiry > now) open.push_back({provider->AccessEntry, claim});
    }
  }
  Unlock();
  return open;
}

void ClaimCheckList::DeleteAll() {
  bool locked = Lock();  // at shutdown the list is freed even when a leftover flag is set
  m_providers.clear();
  // Released only if taken here, since otherwise the flag belongs to another holder.
  if (locked) Unlock();
}

size_t ClaimCheckList::GetProviderCount() {
  // A result of 0 can therefore also mean that the lock was not obtained.
  if (!Lock()) return 0;
  size_t n = m_providers.size();
  Unlock();
  return n;
}
