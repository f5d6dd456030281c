#pragma once
// Entry identifier layouts.
//
// One-off entry (public layout): 4 zero flag bytes, the one-off provider UID
//   81 2B 1F A4 BE A3 10 19 9D 6E 00 DD 01 0F 54 02, a 16-bit version (0), 16-bit flags (little-endian;
//   0x0001 = no rich information, 0x8000 = UTF-16 texts, which this store never writes and does not
//   read), then display name, address type and address, each ANSI and zero-terminated.
// Directory entry (the directory provider's permanent layout): 4 zero flag bytes, the directory
//   provider UID DC A7 40 C8 C0 42 10 1A B4 B9 08 00 2B 2F E1 82, a 32-bit version (1), the 32-bit
//   display type, then the entry's legacyExchangeDN, zero-terminated. The global address list uses
//   the same layout with the display type DT_GLOBAL and the DN "/".
// Store object (this store's own): 4 zero flag bytes, the store UID, a 32-bit kind (0 store,
//   1 folder, 2 message), the folder key, and for a message a zero byte and the message id.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

// The 16 UID bytes of each kind.
std::string_view OneOffProviderUid();
std::string_view DirectoryProviderUid();
std::string_view StoreProviderUid();

struct OneOffAddress {
  std::string display_name;
  std::string address_type;
  std::string address;
  bool send_rich_info = true;
};

EntryId MakeOneOffEntryId(const OneOffAddress& a);
bool ParseOneOffEntryId(std::string_view id, OneOffAddress& out);

EntryId MakeDirectoryEntryId(int32_t display_type, std::string_view legacy_dn);
bool ParseDirectoryEntryId(std::string_view id, int32_t& display_type, std::string& legacy_dn);
// The global address list's entry identifier.
EntryId GlobalAddressListEntryId();

enum class StoreObjectKind : uint32_t { kStore = 0, kFolder = 1, kMessage = 2 };

struct StoreObjectId {
  StoreObjectKind kind = StoreObjectKind::kStore;
  std::string folder;   // folder key ("MTS-OUT"); empty for the store and the root folder
  std::string message;  // message id; empty unless kind is kMessage
};

EntryId MakeStoreEntryId(const StoreObjectId& id);
bool ParseStoreEntryId(std::string_view id, StoreObjectId& out);

// A search key: address type, ":" and address, upper-cased, with a terminating zero byte.
std::string MakeSearchKey(std::string_view address_type, std::string_view address);

}  // namespace qvnx::mapi
