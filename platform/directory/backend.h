#pragma once
// What a directory backend implements: sessions with a server offering the five primitive operations
// (read one entry, modify, add, delete, search page by page). The bound objects and searches of
// directory.h are built once on top of this (bound_object.cpp, bound_search.cpp), so the LDAP
// backend and the in-memory one behave alike above it.
//
// Contract for implementations: DNs passed in are canonical (dn.h) and DNs returned are canonical;
// values are typed (directory.h Value); every operation sets the calling thread's extended error
// (SetExtendedError on failure, ClearExtendedError on success) and returns an HRESULT mapped with
// LdapResultToHResult. A session may be shared by several objects and threads: it serialises its own
// requests.

#include <memory>
#include <string>
#include <vector>

#include "platform/directory/directory.h"
#include "platform/directory/filter.h"

namespace qvnx::directory {

struct Entry {
  std::string dn;
  std::vector<Attribute> attributes;
};

// The rows of one search, fetched page by page as they are read.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // S_OK with the next entry, S_ADS_NOMORE_ROWS at the end, or a failure.
  [[nodiscard]] virtual HRESULT Next(Entry& out) = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  // Reads one entry (base scope). `names` empty: every user and operational attribute.
  // The root entry is dn "".
  [[nodiscard]] virtual HRESULT Read(const std::string& dn, const std::vector<std::string>& names, Entry& out) = 0;
  [[nodiscard]] virtual HRESULT Modify(const std::string& dn, const std::vector<AttributeChange>& changes) = 0;
  [[nodiscard]] virtual HRESULT Add(const std::string& dn, const std::vector<Attribute>& attributes) = 0;
  [[nodiscard]] virtual HRESULT Remove(const std::string& dn) = 0;
  // `names` empty: all user attributes. `prefs.page_size` 0: no paging; `prefs.read_ahead` may be
  // ignored. The first page is requested before this returns, so a failing search fails here.
  [[nodiscard]] virtual HRESULT Search(const std::string& base, const SearchPreferences& prefs,
                                       const FilterNode& filter, const std::vector<std::string>& names,
                                       std::unique_ptr<RowSource>& out) = 0;
  // Add and Modify sent without waiting for the answer (directory.h PendingRequest). By default they
  // are carried out at once.
  [[nodiscard]] virtual std::unique_ptr<PendingRequest> StartAdd(const std::string& dn,
                                                                 const std::vector<Attribute>& attributes);
  [[nodiscard]] virtual std::unique_ptr<PendingRequest> StartModify(const std::string& dn,
                                                                    const std::vector<AttributeChange>& changes);
};

class Provider {
 public:
  virtual ~Provider() = default;
  // A session with `server` ("" = the configured server); may hand out a shared, cached one.
  [[nodiscard]] virtual HRESULT Connect(const std::string& server, std::shared_ptr<Session>& out) = 0;
};

// Attributes the layer answers itself (distinguishedName, canonicalName, objectGUID from
// entryUUID): the names to ask the server for, and the completion of an entry read with them.
std::vector<std::string> NamesToRequest(const std::vector<std::string>& asked);
void CompleteEntry(Entry& entry, const std::vector<std::string>& asked);

// Case-insensitive lookup of an attribute in an entry (nullptr when absent).
const Attribute* FindAttribute(const std::vector<Attribute>& attributes, std::string_view name);
Attribute* FindAttribute(std::vector<Attribute>& attributes, std::string_view name);

}  // namespace qvnx::directory
