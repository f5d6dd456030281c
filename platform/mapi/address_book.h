#pragma once
// The address book of a session, over an AddressSource (address_source.h).
//
// Containers: the root container (the empty entry identifier), whose hierarchy table lists the
// global address list (provider PR_AB_PROVIDER_ID = the directory provider UID, PR_EMS_AB_CONTAINERID
// 0) and a recipients container (same provider, container id 1, not openable here).
// Entries: a directory entry (entry_ids.h, directory layout) is a mail user (or a distribution list
// for a group) with PR_DISPLAY_NAME, PR_ADDRTYPE "EX", PR_EMAIL_ADDRESS = its legacyExchangeDN,
// PR_SEARCH_KEY, PR_ENTRYID, PR_OBJECT_TYPE, PR_DISPLAY_TYPE, PR_SEND_RICH_INFO (FALSE for contacts),
// PR_ACCOUNT, PR_SMTP_ADDRESS and PR_EMS_AB_PROXY_ADDRESSES (when it has them). A one-off entry is a
// mail user with the texts of its identifier. Sources' entries without a legacy DN are not shown.
//
// Thread-safety: the address book and its containers may be shared between threads.

#include <memory>
#include <vector>

#include "platform/mapi/address_source.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/mapi_object.h"
#include "platform/mapi/table.h"

namespace qvnx::mapi {

// A mail user or distribution list: a fixed set of properties.
class MailUser : public MapiObject {
 public:
  MailUser(SessionRef session, uint32_t object_type, PropList props);
  uint32_t ObjectType() const override { return object_type_; }

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  uint32_t object_type_;
  PropList props_;
};

class ABContainer : public MapiObject {
 public:
  enum class Kind { kRoot, kGlobalAddressList };
  ABContainer(SessionRef session, std::shared_ptr<AddressSource> source, Kind kind);

  uint32_t ObjectType() const override { return MAPI_ABCONT; }
  // The root's child containers (PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_DISPLAY_TYPE,
  // PR_AB_PROVIDER_ID, PR_EMS_AB_CONTAINERID, PR_DEPTH); the global address list has none.
  [[nodiscard]] HRESULT GetHierarchyTable(uint32_t flags, std::shared_ptr<Table>& out);
  // Resolves every entry not yet marked MAPI_RESOLVED in `flags` (resized to the list, new slots
  // MAPI_UNRESOLVED) by its PR_DISPLAY_NAME. With EMS_AB_ADDRESS_LOOKUP the name is "TYPE:address" and
  // is looked up as a proxy address; otherwise as in AddrBook::ResolveName. A resolved entry gets the
  // `tags` (nullptr: the standard set of ResolveName) first, then its own other properties; its flag
  // becomes MAPI_RESOLVED. Several matches: MAPI_AMBIGUOUS and the entry stays; none: MAPI_UNRESOLVED.
  // S_OK unless the source fails (its code).
  [[nodiscard]] HRESULT ResolveNames(const std::vector<PropTag>* tags, uint32_t lookup_flags, AdrList& list,
                       std::vector<uint32_t>& flags);

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  std::shared_ptr<AddressSource> source_;
  Kind kind_;
};

class AddrBook : public MapiObject {
 public:
  AddrBook(SessionRef session, std::shared_ptr<AddressSource> source);

  uint32_t ObjectType() const override { return MAPI_ADDRBOOK; }
  // Containers (MAPI_ABCONT), directory entries (MAPI_MAILUSER / MAPI_DISTLIST) and one-off entries
  // (MAPI_MAILUSER). MAPI_E_UNKNOWN_ENTRYID for other identifiers, MAPI_E_NOT_FOUND for a directory
  // entry that is not (or no longer) there, the source's code when it fails.
  [[nodiscard]] HRESULT OpenEntry(const EntryId& id, uint32_t flags, uint32_t& object_type,
      std::shared_ptr<MapiObject>& out);
  // A one-off entry identifier; MAPI_SEND_NO_RICH_INFO in `flags` marks it so.
  [[nodiscard]] HRESULT CreateOneOff(const std::string& display_name, const std::string& address_type,
                       const std::string& address, uint32_t flags, EntryId& out);
  // Resolves every entry without PR_ENTRYID by its PR_DISPLAY_NAME: "=name" matches display names
  // exactly, other names by ambiguous-name resolution. A resolved entry holds PR_DISPLAY_NAME,
  // PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_ENTRYID, PR_SEARCH_KEY, PR_OBJECT_TYPE, PR_DISPLAY_TYPE,
  // PR_SEND_RICH_INFO, then its own other properties (PR_RECIPIENT_TYPE ...). MAPI_E_AMBIGUOUS_RECIP
  // when a name matches several entries, else MAPI_E_NOT_FOUND when one matches none; on any failure
  // the list is left as it was.
  [[nodiscard]] HRESULT ResolveName(uint32_t flags, AdrList& list);
  // For every entry with a PR_ENTRYID: `tags` first, in that order, each from the address book's entry
  // (else from the entry's own value, else PT_ERROR MAPI_E_NOT_FOUND), then the entry's other
  // properties. Entries without an entry identifier stay as they are; an identifier the address book
  // does not know gives only the entry's own values. MAPI_E_END_OF_SESSION when the directory
  // connection was lost (calling again reconnects).
  [[nodiscard]] HRESULT PrepareRecips(uint32_t flags, const std::vector<PropTag>& tags, AdrList& list);

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  std::shared_ptr<AddressSource> source_;
};

// The properties of a directory entry and of a one-off entry, as listed above.
PropList DirectoryEntryProps(const AbEntry& e);
PropList OneOffEntryProps(const OneOffAddress& a);

}  // namespace qvnx::mapi
