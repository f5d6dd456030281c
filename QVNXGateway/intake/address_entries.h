#pragma once
// The address list of an envelope, as the intake and the reports rewrite its addresses: 13 originator
// entries (sender, sent representing, ... last modifier), one entry per reply recipient, one per
// recipient row, and one per recipient row that has PR_ORIGINAL_ENTRYID. After MapAddressEntries every
// entry begins with the 11 properties of kAddressEntryTags, in that order (missing ones as error values).
//
// Every function here works on values only (the address book makes the one-off entry identifiers); none
// of them changes the envelope.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/message.h"

inline constexpr int32_t kOriginatorCount = 13;

// PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_SEARCH_KEY, PR_ENTRYID, PR_SEND_RICH_INFO,
// PR_RESPONSIBILITY, PR_RECIPIENT_NUMBER, PR_ORIGINAL_DISPLAY_NAME, PR_ORIGINAL_ENTRYID,
// PR_EMS_AB_PROXY_ADDRESSES.
const std::vector<qvnx::mapi::PropTag>& AddressEntryTags();

struct GatheredEntries {
  int32_t originatorCount = kOriginatorCount;
  int32_t replyCount = 0;
  int32_t recipientCount = 0;
  qvnx::mapi::RowSet rows;    // the envelope's recipient rows (all columns)
  qvnx::mapi::AdrList list;   // the four ranges
};

// E_FAIL when the envelope's properties or recipient table cannot be read.
[[nodiscard]] HRESULT GatherAddressEntries(qvnx::mapi::Message& message, GatheredEntries& out);

// Address type, ":" and address, upper-cased (no terminating zero: the binary value is the text).
std::string BuildSearchKey(const std::string& addressType, const std::string& address);

// The first five properties of a one-off entry: display name, address type, address, search key and
// the entry identifier the address book makes (rich flag 1: flags 0, else MAPI_SEND_NO_RICH_INFO).
// E_INVALIDARG when a text is empty.
[[nodiscard]] HRESULT CreateOneOffEntry(qvnx::mapi::AddrBook& addressBook, bool rich, const std::string& displayName,
                          const std::string& addressType, const std::string& address,
                          qvnx::mapi::PropList& firstFive);

// The same with the given entry identifier (nothing is created).
qvnx::mapi::PropList CopyAddressEntry(const std::string& displayName, const std::string& addressType,
                                      const std::string& address, const qvnx::mapi::EntryId& entryId);

// Each entry with its directory properties (PrepareRecips), then rewritten as a one-off entry: a proxy
// address of `addressType` gives that type and the proxy's address, otherwise the entry keeps its own.
// MAPI_E_END_OF_SESSION when the directory does not answer (PrepareRecips failed so twice), E_FAIL when
// PrepareRecips fails otherwise or a proxy address has no type; a one-off failure ends it with its code.
[[nodiscard]] HRESULT MapAddressEntries(qvnx::mapi::AddrBook& addressBook, const std::string& addressType,
                          qvnx::mapi::AdrList& list);

// Entries displayed as "System Administrator" become the one-off "System Administrator" of
// `addressType` with the address "sysadmin".
[[nodiscard]] HRESULT MapSystemAdministrator(qvnx::mapi::AddrBook& addressBook, const std::string& addressType,
                               qvnx::mapi::AdrList& list);

struct WrittenBack {
  qvnx::mapi::PropList props;        // 70 values (13 x 5 originator slots, reply names, 3 nulls, reply entries)
  qvnx::mapi::AdrList recipients;    // one entry per recipient row
};

// E_INVALIDARG for a list too short, E_FAIL for an originator entry not headed by PR_DISPLAY_NAME.
[[nodiscard]] HRESULT WriteBackAddressEntries(const GatheredEntries& gathered, WrittenBack& out);

// Flat entry lists (PR_REPLY_RECIPIENT_ENTRIES): count, size, then each entry's size and bytes padded
// to four bytes.
std::vector<std::string> ParseFlatEntryList(const std::string& bytes);
std::string MakeFlatEntryList(const std::vector<std::string>& entries);
