#pragma once
// An in-memory directory with the behaviour of the LDAP backend, for unit tests of the code above
// the layer: install it with ScopedProvider, load entries (LDIF or AddEntry) and bind paths as usual.
//
//   auto dir = std::make_shared<MemoryDirectory>();
//   dir->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
//   dir->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif");
//   qvnx::directory::ScopedProvider use(dir);
//
// It answers the same result codes as the server (no such object, already exists, not allowed on a
// non-leaf, attribute or value exists, no such attribute, access denied while read-only), keeps
// entryUUID, modifyTimestamp and memberOf (from the "member" values of groups) as operational
// attributes, and ignores page sizes (all rows come at once). Every path's server name is ignored.
// Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/directory/backend.h"

namespace qvnx::directory {

class MemoryStore;

class MemoryDirectory : public Provider {
 public:
  MemoryDirectory();
  ~MemoryDirectory() override;

  // The naming contexts the root entry publishes (an empty one is left out).
  void SetNamingContexts(const std::string& default_nc, const std::string& configuration_nc);
  // Adds the records of an LDIF text / file in order; false (and `error`) on bad input or a record
  // that cannot be added.
  bool LoadLdif(std::string_view text, std::string* error = nullptr);
  bool LoadLdifFile(const std::string& path, std::string* error = nullptr);
  [[nodiscard]] HRESULT AddEntry(const std::string& dn, const std::vector<Attribute>& attributes);
  // While set, every add, modify and delete fails with access denied (0x80070005).
  void SetReadOnly(bool read_only);
  // A copy of an entry as stored (false when absent).
  bool Find(const std::string& dn, Entry& out) const;
  size_t size() const;

  [[nodiscard]] HRESULT Connect(const std::string& server, std::shared_ptr<Session>& out) override;

 private:
  std::shared_ptr<MemoryStore> store_;
};

}  // namespace qvnx::directory
