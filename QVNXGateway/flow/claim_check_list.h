#pragma once
// ClaimCheckList: the outstanding two-way claims of the service, grouped by the provider's access entry
// (ClaimProvider). The SNPP, WCTP and SMPP engines add a ClaimCheck for every two-way page a provider
// accepted; the dispatcher hands due SNPP and WCTP providers to claim-check threads, which ask the
// provider about each claim; the SMPP engine finds claims by provider and id when receipts arrive.
// Claims leave the list when done or an hour old.
//
// Ownership: the list owns its providers. Claims are shared: the list holds one reference, and the
// claim-check threads (CopyClaims) and the SMPP engine (FindClaim) hold their own, so a purge never frees
// a claim that someone still works on. A provider is freed only by a purge that finds it idle and empty,
// or by DeleteAll.
//
// Locks: the busy flag guards the provider list and the claim lists; it comes after the dispatch lock and
// the call and message lists' flags. A flag that stays set for 1000 polls fails the operation: AddClaim
// adds nothing, the finders return none, PurgeClaims purges nothing this time. A claim's Done and
// ReportFlag are atomic; a claim-check thread changes them without the lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync/busy_flag.h"

struct ClaimCheck {
  std::string ClaimId;         // the provider's tracking id of the page
  std::string Pin;             // the device PIN the page went to
  std::string SenderAddress;   // receipts and replies are mailed to it
  std::string SentTo;          // the recipient's display name: from name of those mails
  std::string DeviceAddress;   // the recipient's device address: from address of those mails
  int64_t Expiry = 0;          // seconds since 1970: added + 3600
  std::atomic<int32_t> Done{0};        // the reply or receipt has been mailed
  std::atomic<int32_t> ReportFlag{0};  // a delivery receipt is wanted (cleared once mailed)
};

struct ClaimProvider {
  std::string AccessEntry;     // the provider's key, compared exactly
  std::vector<std::shared_ptr<ClaimCheck>> Claims;
  int64_t NextCheck = 0;       // seconds since 1970: when the provider is due again
  std::atomic<int32_t> Busy{0};  // a claim-check thread works on the provider
};

// A claim still waiting for its reply or receipt, with the access entry of its provider.
struct OpenClaim {
  std::string AccessEntry;
  std::shared_ptr<ClaimCheck> Claim;
};

class ClaimCheckList {
 public:
  static constexpr int64_t kClaimLifetimeSeconds = 3600;
  static constexpr int64_t kCheckIntervalSeconds = 60;

  ClaimCheckList() = default;
  ~ClaimCheckList();
  ClaimCheckList(const ClaimCheckList&) = delete;
  ClaimCheckList& operator=(const ClaimCheckList&) = delete;

  // Records a claim under the provider of `accessEntry` (created, due in 60 seconds, when missing).
  void AddClaim(const std::string& claimId, const std::string& pin, const std::string& accessEntry,
                const std::string& senderAddress, const std::string& sentTo, const std::string& deviceAddress,
                int32_t reportFlag);
  // The claim of that provider whose id equals `id`; failing that, the first whose id read as unsigned
  // hexadecimal equals `id` read as unsigned decimal (not 0): the SMSC reports in decimal an id it gave
  // out in hexadecimal. None when neither is found.
  std::shared_ptr<ClaimCheck> FindClaim(const std::string& accessEntry, const std::string& id);
  // Removes the claims of idle providers that are done or expired, then the idle providers left empty.
  void PurgeClaims();
  // The first idle provider of that protocol whose next check is earlier than now; it moves to the tail
  // and is due 60 seconds after its stored time. The dispatcher marks it busy before it starts its thread.
  ClaimProvider* GetNextSNPPProvider();
  ClaimProvider* GetNextWCTPProvider();
  // Appends the provider's claims themselves (shared references) to `claims`.
  void CopyClaims(ClaimProvider* provider, std::vector<std::shared_ptr<ClaimCheck>>& claims);
  // The claims that are neither done nor expired, provider by provider in list order: at a stop, the
  // replies and receipts that nobody will ask for (the list lives in memory only).
  std::vector<OpenClaim> OpenClaims();
  // Frees every provider and the list's references to the claims.
  void DeleteAll();

  bool Lock();
  void Unlock();

  size_t GetProviderCount();

 private:
  ClaimProvider* FindProvider(const std::string& accessEntry);  // lock held
  void RemoveEmptyProviders();                                   // lock held
  ClaimProvider* NextProviderOf(const char* prefix);

  std::vector<std::unique_ptr<ClaimProvider>> m_providers;
  qvnx::sync::BusyFlag m_busy;
};
