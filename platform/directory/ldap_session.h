#pragma once
// One bound libldap connection (internal to the LDAP backend).

#include <ldap.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/directory/backend.h"
#include "platform/directory/ldap_settings.h"

namespace qvnx::directory {

// The value types of the server's attributes, read once from its subschema entry.
class LdapSchema {
 public:
  // Loads the attribute types through `ld` (the caller holds the session lock). Missing schema
  // information is no failure: every attribute then reads as a string.
  void Load(LDAP* ld);
  ValueType TypeOf(std::string_view attribute) const;

 private:
  std::map<std::string, ValueType, std::less<>> types_;  // lower-case name -> type
};

// Encoding of values for the server and decoding by the schema.
std::string EncodeValue(const Value& v);
Value DecodeValue(ValueType type, const char* data, size_t size);

class LdapSession : public Session, public std::enable_shared_from_this<LdapSession> {
 public:
  // Connects to `uri` and binds as `settings` say.
  [[nodiscard]] static HRESULT Open(const LdapSettings& settings, const std::string& uri,
      std::shared_ptr<LdapSession>& out);
  ~LdapSession() override;

  bool alive() const { return !dead_; }

  [[nodiscard]] HRESULT Read(const std::string& dn, const std::vector<std::string>& names, Entry& out) override;
  [[nodiscard]] HRESULT Modify(const std::string& dn, const std::vector<AttributeChange>& changes) override;
  [[nodiscard]] HRESULT Add(const std::string& dn, const std::vector<Attribute>& attributes) override;
  [[nodiscard]] HRESULT Remove(const std::string& dn) override;
  [[nodiscard]] HRESULT Search(const std::string& base, const SearchPreferences& prefs, const FilterNode& filter,
                               const std::vector<std::string>& names, std::unique_ptr<RowSource>& out) override;
  // Sent with ldap_add_ext / ldap_modify_ext; the answers are taken by message id (TakeAnswer), so
  // that any number may be outstanding and other requests of the session go on meanwhile.
  [[nodiscard]] std::unique_ptr<PendingRequest> StartAdd(const std::string& dn,
                                                         const std::vector<Attribute>& attributes) override;
  [[nodiscard]] std::unique_ptr<PendingRequest> StartModify(const std::string& dn,
                                                            const std::vector<AttributeChange>& changes) override;

  // For a started request: waits for the answer to message `id` and finishes it as the synchronous
  // call would (extended error set or cleared). DropAnswer waits for it and drops it.
  [[nodiscard]] HRESULT TakeAnswer(int id);
  void DropAnswer(int id);

  // For the row source of a search: one page request under the session lock. `cookie` in and out
  // (empty at the start and when the last page came). `page_size` 0: no paging control.
  [[nodiscard]] HRESULT SearchPage(const std::string& base, int scope, const std::string& filter,
                     const std::vector<std::string>& names, int32_t page_size, std::string& cookie,
                     std::vector<Entry>& entries);
  // The same request for the rows of a search read ahead: each entry goes to `take` as it arrives
  // (on this thread, the session lock held: `take` must not use the session), so that converting it
  // overlaps the server's writing of the next ones.
  [[nodiscard]] HRESULT StreamPage(const std::string& base, int scope, const std::string& filter,
                                   const std::vector<std::string>& names, int32_t page_size, std::string& cookie,
                                   const std::function<void(Entry&&)>& take);
  // Tells the server that an unfinished paged search is dropped (RFC 2696: size 0 with the cookie).
  // Leaves the extended error alone.
  void AbandonPaged(const std::string& base, int scope, const std::string& filter, std::string cookie);

 private:
  LdapSession(LDAP* ld, const LdapSettings& settings) : ld_(ld), settings_(settings) {}

  // The result of an operation: extended error set or cleared, connection marked dead when lost.
  [[nodiscard]] HRESULT Finish(int rc);
  // A request sent (`rc` of the send, `id` its message id) as a PendingRequest (lock held).
  std::unique_ptr<PendingRequest> Started(int rc, int id);
  // One search request with or without the paged-results control; returns the LDAP result code
  // (lock held). `entries` may be null when the rows are not wanted.
  int RunPage(const std::string& base, int scope, const std::string& filter, const std::vector<std::string>& names,
              bool paged, int32_t page_size, std::string& cookie, std::vector<Entry>* entries);
  // Converts one result entry (lock held), with room for `expected` attributes.
  Entry ToEntry(LDAPMessage* msg, size_t expected = 0);
  void EnsureSchema();

  std::mutex mutex_;
  LDAP* ld_;
  LdapSettings settings_;
  LdapSchema schema_;
  bool schema_loaded_ = false;
  std::atomic<bool> dead_{false};
};

}  // namespace qvnx::directory
