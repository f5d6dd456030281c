#pragma once
// Where the address book's entries come from: the directory (directory_address_source.h) or, for
// tests of code above this layer, an in-memory table (MemoryAddressSource).
//
// Results: S_OK with zero or more entries; MAPI_E_END_OF_SESSION when the connection to the directory
// was lost (the next call connects again, so the caller may retry once); E_FAIL for other failures.
// Implementations are called from several threads at once.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

namespace qvnx::mapi {

enum class AbEntryKind { kUser, kContact, kGroup };

// One mail-enabled directory object as the address book shows it.
struct AbEntry {
  AbEntryKind kind = AbEntryKind::kUser;
  std::string display_name;
  std::string legacy_dn;                     // legacyExchangeDN: its "EX" address
  std::string alias;                         // mailNickname
  std::string smtp_address;                  // mail
  std::vector<std::string> proxy_addresses;  // "TYPE:address"; the primary SMTP one as "SMTP:"
};

class AddressSource {
 public:
  virtual ~AddressSource() = default;
  // exact: entries whose display name equals `name` (ignoring case). Otherwise ambiguous-name
  // resolution: entries whose display name or alias begins with `name`, or whose SMTP address equals it.
  [[nodiscard]] virtual HRESULT FindByName(std::string_view name, bool exact, std::vector<AbEntry>& out) = 0;
  // Entries with the proxy address "type:address" (ignoring case). For type "EX" the legacy DN is
  // compared, for "SMTP" the SMTP address as well.
  [[nodiscard]] virtual HRESULT FindByProxy(std::string_view type, std::string_view address,
      std::vector<AbEntry>& out) = 0;
  // Entries whose legacy DN equals `dn` (ignoring case).
  [[nodiscard]] virtual HRESULT FindByLegacyDn(std::string_view dn, std::vector<AbEntry>& out) = 0;
};

// A fixed table of entries, for unit tests. FailNextCalls makes the next `count` calls return `hr`.
class MemoryAddressSource final : public AddressSource {
 public:
  explicit MemoryAddressSource(std::vector<AbEntry> entries = {});
  void Add(AbEntry e);
  void FailNextCalls(int count, HRESULT hr);

  [[nodiscard]] HRESULT FindByName(std::string_view name, bool exact, std::vector<AbEntry>& out) override;
  [[nodiscard]] HRESULT FindByProxy(std::string_view type, std::string_view address,
      std::vector<AbEntry>& out) override;
  [[nodiscard]] HRESULT FindByLegacyDn(std::string_view dn, std::vector<AbEntry>& out) override;

 private:
  // True (and `hr` set) when this call is to fail.
  bool Failing(HRESULT& hr);
  std::mutex mu_;
  std::vector<AbEntry> entries_;
  int fail_count_ = 0;
  HRESULT fail_hr_ = S_OK;
};

// Matching rules shared by the sources.
bool MatchesName(const AbEntry& e, std::string_view name, bool exact);
bool MatchesProxy(const AbEntry& e, std::string_view type, std::string_view address);

}  // namespace qvnx::mapi
