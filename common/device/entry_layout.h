#pragma once
// The fields of each protocol's access entry: one table a protocol, read by the entry reader
// (entry_fields.h), the masking of secrets, the delivery engines, the access-method dialogs and the
// import/export utility.
//
// An entry is the protocol word, then the fields, each after a ":". Fields are numbered from 1 (0 is
// the protocol word), in the order the entry holds them; the *Field constants below name them.
// Plain data; safe on any thread.

#include <cstddef>
#include <span>
#include <string_view>

namespace device {

// The protocols, numbered as the protocol selection of the dialogs numbers them.
enum class EntryProtocol : int { kTap = 0, kSnpp = 1, kWctp = 2, kDtmf = 3, kSmpp = 4, kSmtp = 5 };

namespace tap_field {
enum : size_t { kNumber = 1, kPortSettings, kPassword, kMessagesPerCall, kMaxLength };
}
namespace snpp_field {
enum : size_t { kHost = 1, kPort, kTls, kPagesPerConnection, kUser, kPassword, kMaxLength };
}
namespace wctp_field {
enum : size_t { kHost = 1, kPort, kPath, kTls, kSenderId, kSecurityCode, kMaxLength };
inline constexpr std::string_view kDefaultSenderId = "3152601";
}
namespace dtmf_field {
enum : size_t { kNumber = 1, kPauseAfterDial, kPauseAfterPin, kSeparator };
}
namespace smpp_field {
enum : size_t { kHost = 1, kPort, kSystemId, kPassword, kSystemType, kSource, kMaxLength };
}
namespace smtp_field {
enum : size_t { kAddressTemplate = 1, kMaxLength };
}

struct EntryFieldSpec {
  std::string_view name;
  // What a reader takes for the field when the entry leaves it empty or out ("" where the reader's
  // caller decides, e.g. the maximum length of a TAP entry keeps the caller's value).
  std::string_view initial;
  // The most characters a value of the field may hold, where the protocol has a limit (0: none). A
  // paired field holds one value, or "TX value~RX value" split at its first "~"; each value is held to
  // the limit.
  size_t max_value = 0;
  bool paired = false;
  // The value is the text before the first "~" (what follows are numbers of their own, such as the
  // TONs after an SMPP source address); only it is held to the limit.
  bool leading = false;
};

struct EntryLayout {
  EntryProtocol protocol = EntryProtocol::kTap;
  std::string_view word;                   // "TAP", "SNPP", ...
  std::span<const EntryFieldSpec> fields;  // fields[i] describes entry field i + 1
  size_t secret = 0;                       // the field that holds a password or code; 0: none
  size_t port = 0;                         // the field that holds a TCP port; 0: none
  // DTMF: the word must be written exactly, and every field but the last is taken only when a ":" ends
  // it; the last field is the whole rest of the entry, ":" and all.
  bool rest_in_last = false;

  const EntryFieldSpec& Field(size_t index) const { return fields[index - 1]; }
};

// The layout of a protocol; every EntryProtocol value has one.
const EntryLayout& LayoutOf(EntryProtocol protocol);

// The layouts, in EntryProtocol order.
std::span<const EntryLayout> EntryLayouts();

// The layout whose word equals `word` without regard to case; nullptr for none.
const EntryLayout* LayoutOfWord(std::string_view word);

}  // namespace device
