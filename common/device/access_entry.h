#pragma once
// Codecs of the access texts of a device: CommSettings, the "TAP:" and "DTMF:" entries, the dial rule,
// the AccessList, and the masked form of entries for traces, logs and work files.
//
// AccessEntry: a protocol word and ":"-separated fields, no escape for ":" inside a field; the fields of
// each protocol are declared in entry_layout.h and read with ReadEntry (entry_fields.h). Anything else
// is a bare number (or "COM..." for a direct serial line) of an older device address.
// AccessList: entries joined by ";"; "|" stands for ":" in older lists.
//
// Plain functions on values; nothing is thrown; safe on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/device/entry_layout.h"

namespace device {

// Serial settings of a modem call, as Win32 codes: parity 0 none, 1 odd, 2 even, 3 mark; stop bits
// 0 one, 2 two. The defaults are those of a new call: 300 baud, 7 data bits, even parity, one stop bit.
struct CommSettings {
  int32_t Baud = 300;
  int32_t DataBits = 7;
  int32_t Parity = 2;
  int32_t StopBits = 0;
};

// Reads "baud[,data bits[,parity[,stop bits]]]" (e.g. "2400,8,N,1") into `comm`, setting only what the
// text gives. A text without "," is a baud rate alone, so "" sets the baud rate to 0. Parity other than
// exactly "E", "O", "N", "M" and stop bits other than exactly "1", "2" leave the current value.
void ParseCommSettings(std::string_view text, CommSettings& comm);

// The fields of a "TAP:" entry, as texts.
struct TapEntryFields {
  std::string PhoneNumber;
  std::string PortSettings;
  std::string Password;
  std::string MessagesPerCall;
};

// Reads a "TAP:" entry (ReadEntry, EntrySplit::kPlain). Returns false and writes nothing unless the first
// field equals "TAP" without regard to case. Otherwise writes the four texts (missing ones empty) and,
// only when the sixth field is not empty, sets `max_page_length` to its decimal value.
bool ParseTapEntry(std::string_view entry, TapEntryFields& out, int32_t& max_page_length);

// The fields of a "DTMF:" entry, as texts.
struct DtmfEntryFields {
  std::string PhoneNumber;
  std::string PauseAfterDial;
  std::string PauseAfterPin;
  std::string Separator;
};

// Reads a "DTMF:" entry. Does nothing (false) unless the entry has at least 5 characters and begins
// "DTMF:" (case-sensitive). The number and the two pauses each end at the next ":"; the separator is
// the rest. When a ":" is missing reading stops and the outputs not reached keep their values, so a
// caller can preset its defaults.
bool ParseDtmfEntry(std::string_view entry, DtmfEntryFields& out);

// The dial rule for a number and the connector's DialingPrefix and AreaCode:
// 1. with `digits_only`, keep only the digits and "," of the number;
// 2. a number of exactly 10 characters whose first three equal AreaCode loses them; one of exactly 11
//    characters that begins "1" followed by AreaCode loses those four;
// 3. DialingPrefix goes in front.
std::string ApplyDialRule(std::string_view number, std::string_view dialing_prefix, std::string_view area_code,
                          bool digits_only);

// Whether a number part names a direct serial line ("COM..."), which the dial rule never touches.
bool IsDirectLine(std::string_view number);

// The entries of an AccessList in order: every "|" read as ":", split at ";", empty pieces skipped.
std::vector<std::string> SplitAccessList(std::string_view list);

// The entries joined by ";" (no trailing ";").
std::string JoinAccessList(const std::vector<std::string>& entries);

// The protocol word of an entry: the text before its first ":" (or the whole entry) without the blanks
// and control bytes around it. Every reader compares this, so " SMPP" and "SMPP\t" are
// read as the SMPP entries they look like, and masked as such.
std::string_view ProtocolWordOf(std::string_view entry);

// The ":"-separated fields of an entry (field 0 the protocol word as written). A host field that opens
// with "[" (an IPv6 address, "[::1]" or "[::1]~prefix") runs to its "]" and then to the next ":", so
// its colons separate nothing. A "[" never closed makes the whole rest after the protocol word field 1.
std::vector<std::string> SplitEntryFields(std::string_view entry);

// What an access entry is, as the fallback chain, the address check and the masking all read it:
enum class EntryForm {
  kBare,        // no ":": a bare number or a direct line ("COM...") of an older address
  kProtocol,    // its protocol word (ProtocolWordOf) names a protocol, without regard to case
  kDirectLine,  // a direct line "COM..." followed by ":" and fields: a "TAP:" entry without its word
  kNoProtocol,  // it holds ":" but names no protocol: no number to dial, and no fields anyone can tell
};
EntryForm FormOf(std::string_view entry);

// Why an entry cannot be used. kNoProtocol: FormOf says so. kBadPort: AccessEntryPortValid is false.
// kValueTooLong: a value is longer than its field allows (EntryFieldSpec::max_value).
enum class EntryFault { kNone, kNoProtocol, kBadPort, kValueTooLong };

// The first fault of an entry; with `why`, also a text that names it, e.g. "the SMPP password is
// longer than 8 characters" (never a value of the entry). SMPP's limits: system id 15, password 8,
// system type 12, source address 20 characters.
EntryFault CheckAccessEntry(std::string_view entry, std::string* why = nullptr);

// Whether `value` fits a field of that spec: no limit, or each value (the two of a paired field's
// "TX~RX"; of a leading field the text before its first "~") at most max_value characters long.
bool ValueFits(const EntryFieldSpec& spec, std::string_view value);

// Index (1-based, after the protocol word) of the field that holds a secret in an entry of this
// protocol (its layout's secret: TAP 3 password, SNPP 6 login password, WCTP 6 security code, SMPP 4
// password); 0 for DTMF, SMTP and bare entries. The protocol word is compared trimmed, without regard
// to case.
int SecretFieldOf(std::string_view entry);

// Whether the port of an entry is one a connection can use: in an entry whose layout has a port ("SNPP:",
// "WCTP:", "SMPP:"; protocol word trimmed, without regard to case) the port field, when not empty, must be a decimal
// number from 1 to 65535 (digits only), and a bracketed host must be closed. Entries of other protocols
// have no port and are always true.
bool AccessEntryPortValid(std::string_view entry);

// The entry with its password / security-code field written empty; every other byte unchanged. When
// the secret's field cannot be told (a "[" host never closed), everything after the protocol word but
// that "[" is written empty; an entry that names no protocol (EntryForm::kNoProtocol) keeps only its
// ":" (its first field is no protocol word and may hold a secret too); a direct line with fields is masked as the "TAP:" entry it stands for. Every
// writer of a trace, event, log or work file line that shows an entry uses this.
std::string MaskAccessEntry(std::string_view entry);

// Each entry of a list masked; "|" is read as ":" first (so older lists cannot leak), empty pieces and
// the ";" between entries are kept as they were.
std::string MaskAccessList(std::string_view list);

// As MaskAccessList, but any "/" in a secret stays (as the secret's only content), so that an entry of
// a device address which a "/" in its secret cut in two masks without changing the address's fields.
std::string MaskAccessListKeepingSlashes(std::string_view list);

// As MaskAccessListKeepingSlashes, and every bare entry written empty too (its "/" kept): for a piece
// of a text that is no device address, where any piece may be a password.
std::string MaskAccessListWhole(std::string_view list);

// A WCTP path as stored in a "WCTP:" entry: without its leading "/", and every further "/" written
// "(47)", so the entry can live inside device addresses and records ("/"-separated). The WCTP engine
// sends "/" + DecodeWctpPath(field).
std::string EncodeWctpPath(std::string_view path);
std::string DecodeWctpPath(std::string_view field);

// An entry as people and other programs read it: a "WCTP:" entry's path field (host : port : path ...)
// with "/" for each "(47)"; other entries and fields unchanged. AccessListAsTyped: each ";"-separated
// piece so, the rest of the list as it is.
std::string AccessEntryAsTyped(std::string_view entry);
std::string AccessListAsTyped(std::string_view list);

// A "WCTP:" entry with its path field (host : port : path ...) replaced by map(path); other entries
// unchanged. MapWctpPaths: each ";"-separated piece of a list so, the rest of the list as it is.
std::string MapWctpPath(std::string_view entry, const std::function<std::string(std::string_view)>& map);
std::string MapWctpPaths(std::string_view list, const std::function<std::string(std::string_view)>& map);

}  // namespace device
