#pragma once
// The directory: objects bound by path ("LDAP://[server/]DN", "LDAP://rootDSE"), their property cache,
// direct attribute reads and writes, child creation and deletion, and paged searches read row by row.
//
// Paths and texts are Windows-1252 strings, as everywhere in the programs; the layer converts them to
// UTF-8 for the server and back. Octet-string values are the raw bytes in a std::string.
//
// Results are HRESULTs (directory_errors.h): S_OK on success; the server's result codes are mapped as
// the callers test them, e.g. no such object 0x80072030, object exists 0x80071392, access denied
// 0x80070005, property not found 0x8000500D, no more rows 0x00005012 (a success code). Nothing throws.
// After each call that reached (or tried to reach) the server, the calling thread's extended error
// (GetLastExtendedError) holds the server's diagnostic message of a failure, or is cleared on success.
//
// Ownership: OpenObject / OpenSearch hand out objects owned by the caller (std::unique_ptr); an object
// keeps its server session alive, so objects may outlive one another in any order. An object is used
// by one thread at a time; different objects may be used on different threads at once (the session
// serialises the requests it carries).
//
// Which server answers is decided by the process-wide provider: by default the LDAP provider with the
// settings of ldap_settings.h, read from the registry when first needed; tests install another one
// (for example MemoryDirectory) with ScopedProvider.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/directory/directory_errors.h"

namespace qvnx::directory {

enum class ValueType { kString, kOctets, kInteger, kBoolean, kTime };

// One attribute value. Reads give the type of the attribute's syntax on the server: octet strings as
// kOctets, integers as kInteger, booleans as kBoolean, generalized times as kTime, all else kString.
struct Value {
  ValueType type = ValueType::kString;
  std::string text;    // kString: Windows-1252 text; kOctets: the bytes; kTime: "YYYYMMDDHHMMSSZ"
  int64_t number = 0;  // kInteger: the number; kBoolean: 0 or 1
  // kString read from the server: some of its characters have no Windows-1252 byte and stand as "?"
  // in `text`, which is then not the server's value (a writer must not store it back as it is).
  bool inexact = false;

  static Value String(std::string s) { return Value{ValueType::kString, std::move(s), 0}; }
  static Value Octets(std::string bytes) { return Value{ValueType::kOctets, std::move(bytes), 0}; }
  static Value Integer(int64_t n) { return Value{ValueType::kInteger, {}, n}; }
  static Value Boolean(bool b) { return Value{ValueType::kBoolean, {}, b ? 1 : 0}; }
  bool operator==(const Value&) const = default;
};

// How a PutEx or a SetObjectAttributes change applies its values (the numbers are the callers').
enum class PropertyOp : int32_t {
  kClear = 1,   // remove the attribute (no error when it is absent)
  kUpdate = 2,  // replace all values with the given ones
  kAppend = 3,  // add the given values
  kDelete = 4,  // remove the given values
};

struct Attribute {
  std::string name;
  std::vector<Value> values;
};

struct AttributeChange {
  std::string name;
  PropertyOp op = PropertyOp::kUpdate;
  std::vector<Value> values;
};

// What GetObjectInformation tells about an object.
struct ObjectInfo {
  std::string rdn;          // "CN=Pager One"
  std::string object_dn;    // "CN=Pager One,CN=Users,DC=quorvane,DC=test"
  std::string parent_path;  // "LDAP://CN=Users,DC=quorvane,DC=test" ("LDAP://server/..." when bound so)
  std::string class_name;   // the most specific objectClass value
};

enum class SearchScope : int32_t { kBase = 0, kOneLevel = 1, kSubtree = 2 };

// A request sent without waiting for its answer (DirectoryObject::StartCreateDSObject and
// StartSetObjectAttributes), so that a caller can have several outstanding on one connection and the
// server works on the next while the answer to the previous one travels back. The server may carry
// out outstanding requests in any order: a caller sends together only requests that do not touch the
// same objects. Used by one thread at a time.
class PendingRequest {
 public:
  // A request whose answer was not taken is waited for; its answer is dropped and the calling
  // thread's extended error left alone.
  virtual ~PendingRequest() = default;
  // Waits for the answer (once): the HRESULT that the synchronous call would have returned, with the
  // calling thread's extended error set as that call would have set it.
  [[nodiscard]] virtual HRESULT Wait() = 0;
};

// A request whose answer is known already: Wait gives `hr` and sets the calling thread's extended
// error as it is now.
std::unique_ptr<PendingRequest> FinishedRequest(HRESULT hr);

struct SearchPreferences {
  SearchScope scope = SearchScope::kSubtree;
  int32_t page_size = 0;  // 0: one request without the paged-results control
  // Paged searches only: the next page is requested (and its entries decoded) on a thread of the
  // search's own while the rows of the current one are read, with at most one page waiting beyond
  // them. For searches read to the end without delay between rows (exports); one stopped early has
  // fetched a page it did not use.
  bool read_ahead = false;
};

// A bound directory object. The property cache (GetInfo ... SetInfo) and the direct calls
// (GetObjectInformation ... DeleteDSObject) are both offered by every object.
//
// Attribute names compare without regard to case. Besides the server's attributes an object offers
// distinguishedName (its DN), canonicalName ("quorvane.test/Users/Pager One", unless the server
// has one) and objectGUID (16 bytes, from the server's entry UUID, unless the server has one).
class DirectoryObject {
 public:
  virtual ~DirectoryObject() = default;

  // The path as bound ("LDAP://" + normalised DN) and the DN ("" for the root entry).
  virtual const std::string& path() const = 0;
  virtual const std::string& dn() const = 0;

  // Replaces the cache with every attribute of the object (pending changes are dropped).
  [[nodiscard]] virtual HRESULT GetInfo() = 0;
  // Loads the named attributes into the cache (operational ones included when named).
  [[nodiscard]] virtual HRESULT GetInfoEx(const std::vector<std::string>& names) = 0;
  // The first value / all values of a cached attribute. The first Get or GetEx on an object whose
  // cache was never loaded loads it (as GetInfo). An absent attribute gives E_ADS_PROPERTY_NOT_FOUND.
  [[nodiscard]] virtual HRESULT Get(std::string_view name, Value& out) = 0;
  [[nodiscard]] virtual HRESULT GetEx(std::string_view name, std::vector<Value>& out) = 0;
  // Change the cache and remember the change for SetInfo. Put is PutEx(kUpdate, {value}).
  [[nodiscard]] virtual HRESULT Put(std::string_view name, const Value& value) = 0;
  [[nodiscard]] virtual HRESULT PutEx(PropertyOp op, std::string_view name, const std::vector<Value>& values) = 0;
  // Sends the remembered changes, in order, as one modify request (all or nothing on the server).
  // On success they are forgotten; on failure they are kept and the directory is unchanged.
  // Nothing pending: S_OK without a request.
  [[nodiscard]] virtual HRESULT SetInfo() = 0;

  [[nodiscard]] virtual HRESULT GetObjectInformation(ObjectInfo& out) = 0;
  // Reads the named attributes from the server (not the cache). Absent ones are left out of `out`;
  // S_OK even when none is present.
  [[nodiscard]] virtual HRESULT GetObjectAttributes(const std::vector<std::string>& names,
                                      std::vector<Attribute>& out) = 0;
  // Applies the changes at once, in one modify request.
  [[nodiscard]] virtual HRESULT SetObjectAttributes(const std::vector<AttributeChange>& changes) = 0;
  // Creates the child `rdn` ("CN=name", the value escaped, or a quoted value "CN=\"a,b\"") with the
  // attributes (objectClass among them). `created` (optional) receives the new object.
  [[nodiscard]] virtual HRESULT CreateDSObject(std::string_view rdn, const std::vector<Attribute>& attributes,
                                 std::unique_ptr<DirectoryObject>* created) = 0;
  // Deletes the leaf child `rdn`.
  [[nodiscard]] virtual HRESULT DeleteDSObject(std::string_view rdn) = 0;

  // CreateDSObject(rdn, attributes, nullptr) and SetObjectAttributes(changes) sent without waiting for
  // the answer (see PendingRequest); what the synchronous call would refuse before sending comes back
  // as the request's answer. By default they are carried out at once.
  [[nodiscard]] virtual std::unique_ptr<PendingRequest> StartCreateDSObject(
      std::string_view rdn, const std::vector<Attribute>& attributes);
  [[nodiscard]] virtual std::unique_ptr<PendingRequest> StartSetObjectAttributes(
      const std::vector<AttributeChange>& changes);
};

// The rows of one executed search. Destroying it closes the search (an unfinished paged search is
// abandoned on the server).
class SearchResult {
 public:
  virtual ~SearchResult() = default;
  // Moves to the next row: S_OK, S_ADS_NOMORE_ROWS after the last one, or a failure (a later page
  // could not be read). Further pages are requested as the rows of the current one run out.
  [[nodiscard]] virtual HRESULT GetNextRow() = 0;
  // All values of a column of the current row: S_OK, or E_ADS_COLUMN_NOT_SET when the row has no
  // such attribute (or there is no current row). "distinguishedName" is the row's DN.
  [[nodiscard]] virtual HRESULT GetColumn(std::string_view name, std::vector<Value>& values) = 0;
  // The same values read in place (no copy): nullptr where GetColumn gives E_ADS_COLUMN_NOT_SET.
  // Valid until the next GetNextRow.
  [[nodiscard]] virtual const std::vector<Value>* FindColumn(std::string_view name) = 0;
};

// A search rooted at a bound object.
class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  virtual const std::string& path() const = 0;
  virtual void SetSearchPreferences(const SearchPreferences& prefs) = 0;
  // Starts the search: `filter` in RFC 4515 form (outer parentheses optional; "(anr=x)" is answered
  // as an ambiguous-name match over the naming attributes); `attributes` empty means all. Returns the
  // result of the first request: E_ADS_INVALID_FILTER for a filter that does not parse.
  [[nodiscard]] virtual HRESULT ExecuteSearch(std::string_view filter, const std::vector<std::string>& attributes,
                                std::unique_ptr<SearchResult>& out) = 0;
};

// Binds `path`. The object must exist: a missing one gives 0x80072030 (no such object); a path that
// is not "LDAP://..." gives E_ADS_BAD_PATHNAME. A session whose server closed the connection is
// replaced by a new one here (once), so a bind after a server restart succeeds.
[[nodiscard]] HRESULT OpenObject(std::string_view path, std::unique_ptr<DirectoryObject>& out);
[[nodiscard]] HRESULT OpenSearch(std::string_view path, std::unique_ptr<DirectorySearch>& out);
// As OpenSearch, without reading the base object first: one request less for a caller that searches
// one known base again and again. A missing base fails the search itself (0x80072030), and a
// connection the server closed meanwhile fails it with 0x8007203A (server down); the next open
// then makes a new one.
[[nodiscard]] HRESULT OpenSearchUnverified(std::string_view path, std::unique_ptr<DirectorySearch>& out);

// The extended error of the calling thread's last directory call: a Win32-style code (0 when that
// call succeeded), the server's diagnostic message (or the result's text when the server sent none)
// and the provider name ("LDAP Provider"). Returns false when there is no extended error.
bool GetLastExtendedError(uint32_t& code, std::string& text, std::string& provider);

// Escaping of outside values, in one place (filter.h and dn.h hold the rest of the helpers).
// RFC 4515: "*", "(", ")", "\" and NUL become "\2a", "\28", "\29", "\5c", "\00".
std::string EscapeFilterValue(std::string_view value);
// RFC 4514: "\" before , + " \ < > ; = and before a leading "#" or space and a trailing space;
// NUL as "\00". Other bytes stay as they are.
std::string EscapeDnValue(std::string_view value);

class Provider;
// Replaces the process-wide provider (nullptr: the LDAP provider from the registry settings, made
// again when next needed). Objects already bound keep the provider they were made by.
void SetProvider(std::shared_ptr<Provider> provider);

// Installs a provider for the life of the object and restores the previous one afterwards.
class ScopedProvider {
 public:
  explicit ScopedProvider(std::shared_ptr<Provider> provider);
  ~ScopedProvider();
  ScopedProvider(const ScopedProvider&) = delete;
  ScopedProvider& operator=(const ScopedProvider&) = delete;

 private:
  std::shared_ptr<Provider> previous_;
};

}  // namespace qvnx::directory
