#pragma once
// Core types of the gateway message store: property tags and values, property arrays (rows and
// address entries), entry identifiers, result codes and the flag values the gateway code passes.
//
// A property tag is 32 bits: the property identifier in the high 16 bits and its type in the low 16,
// numbered as in the public MAPI headers (PR_SUBJECT is 0x0037001E). Texts are Windows-1252 strings.
// Values are plain copyable structures; nothing here allocates through a MAPI allocator.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

namespace qvnx::mapi {

using PropTag = uint32_t;

constexpr PropTag PROP_TAG(uint16_t type, uint16_t id) { return (static_cast<uint32_t>(id) << 16) | type; }
constexpr uint16_t PROP_TYPE(PropTag tag) { return static_cast<uint16_t>(tag & 0xFFFF); }
constexpr uint16_t PROP_ID(PropTag tag) { return static_cast<uint16_t>(tag >> 16); }
constexpr PropTag CHANGE_PROP_TYPE(PropTag tag, uint16_t type) { return (tag & 0xFFFF0000u) | type; }

// The property types the store keeps and returns.
constexpr uint16_t PT_UNSPECIFIED = 0x0000;  // in a request: "whatever type is stored"
constexpr uint16_t PT_NULL = 0x0001;
constexpr uint16_t PT_LONG = 0x0003;
constexpr uint16_t PT_ERROR = 0x000A;
constexpr uint16_t PT_BOOLEAN = 0x000B;
constexpr uint16_t PT_OBJECT = 0x000D;
constexpr uint16_t PT_STRING8 = 0x001E;
constexpr uint16_t PT_SYSTIME = 0x0040;
constexpr uint16_t PT_BINARY = 0x0102;
constexpr uint16_t PT_MV_STRING8 = 0x101E;

// The null property (tag 0x00000001): a placeholder slot that is never stored.
constexpr PropTag PR_NULL = PROP_TAG(PT_NULL, 0);

// Result codes. Failures have bit 31 set; MAPI_W_ERRORS_RETURNED is a success with a warning.
constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
constexpr HRESULT MAPI_E_NO_ACCESS = E_ACCESSDENIED;
constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
constexpr HRESULT MAPI_E_NO_SUPPORT = MakeHResult(0x80040102);
constexpr HRESULT MAPI_E_NOT_ENOUGH_DISK = MakeHResult(0x8004010D);
constexpr HRESULT MAPI_E_NOT_FOUND = MakeHResult(0x8004010F);
constexpr HRESULT MAPI_E_LOGON_FAILED = MakeHResult(0x80040111);
constexpr HRESULT MAPI_E_CORRUPT_DATA = MakeHResult(0x8004011B);
constexpr HRESULT MAPI_E_END_OF_SESSION = MakeHResult(0x80040200);
constexpr HRESULT MAPI_E_UNKNOWN_ENTRYID = MakeHResult(0x80040201);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = MakeHResult(0x80040605);
constexpr HRESULT MAPI_E_AMBIGUOUS_RECIP = MakeHResult(0x80040700);
constexpr HRESULT MAPI_W_ERRORS_RETURNED = MakeHResult(0x00040380);
constexpr HRESULT MAPI_W_PARTIAL_COMPLETION = MakeHResult(0x00040680);
// The gateway's own codes: "not found" and "stop requested / end of list".
constexpr HRESULT GW_E_NOT_FOUND = MakeHResult(0x800B0001);
constexpr HRESULT GW_E_END_OF_LIST = MakeHResult(0x800B0002);

// Flags. Only those with an effect here are looked at; the others are accepted and ignored.
constexpr uint32_t MAPI_MODIFY = 0x00000001;
constexpr uint32_t MAPI_CREATE = 0x00000002;
constexpr uint32_t MAPI_DEFERRED_ERRORS = 0x00000008;
constexpr uint32_t KEEP_OPEN_READONLY = 0x00000001;
constexpr uint32_t KEEP_OPEN_READWRITE = 0x00000002;
constexpr uint32_t MODRECIP_ADD = 0x00000002;
constexpr uint32_t FORCE_SUBMIT = 0x00000001;
constexpr uint32_t TBL_BATCH = 0x00000002;
constexpr uint32_t CONVENIENT_DEPTH = 0x00000001;
constexpr uint32_t EMS_AB_ADDRESS_LOOKUP = 0x00000001;
constexpr uint32_t MAPI_SEND_NO_RICH_INFO = 0x00010000;
constexpr uint32_t MAPI_NT_SERVICE = 0x00010000;
constexpr uint32_t MAPI_EXTENDED = 0x00000020;
constexpr uint32_t MAPI_NEW_SESSION = 0x00000002;
constexpr uint32_t MAPI_EXPLICIT_PROFILE = 0x00000010;
constexpr uint32_t MAPI_NO_MAIL = 0x00008000;
constexpr uint32_t MDB_NO_DIALOG = 0x00000001;
constexpr uint32_t MDB_WRITE = 0x00000004;
constexpr uint32_t AB_NO_DIALOG = 0x00000001;

// Table bookmarks.
constexpr uint32_t BOOKMARK_BEGINNING = 0;
constexpr uint32_t BOOKMARK_CURRENT = 1;
constexpr uint32_t BOOKMARK_END = 2;

// Object types (PR_OBJECT_TYPE and the type OpenEntry reports).
constexpr uint32_t MAPI_STORE = 1;
constexpr uint32_t MAPI_ADDRBOOK = 2;
constexpr uint32_t MAPI_FOLDER = 3;
constexpr uint32_t MAPI_ABCONT = 4;
constexpr uint32_t MAPI_MESSAGE = 5;
constexpr uint32_t MAPI_MAILUSER = 6;
constexpr uint32_t MAPI_ATTACH = 7;
constexpr uint32_t MAPI_DISTLIST = 8;
constexpr uint32_t MAPI_PROFSECT = 9;
constexpr uint32_t MAPI_SESSION = 11;

// Display types (PR_DISPLAY_TYPE).
constexpr int32_t DT_MAILUSER = 0;
constexpr int32_t DT_DISTLIST = 1;
constexpr int32_t DT_REMOTE_MAILUSER = 6;
constexpr int32_t DT_GLOBAL = 0x00020000;
constexpr int32_t DT_CONTAINER = 0x00000100;

// Recipient types, attachment methods, notification events, resolve results.
constexpr int32_t MAPI_TO = 1;
constexpr int32_t MAPI_CC = 2;
constexpr int32_t MAPI_BCC = 3;
constexpr int32_t ATTACH_EMBEDDED_MSG = 5;
constexpr uint32_t fnevNewMail = 0x00000002;
constexpr uint32_t MAPI_UNRESOLVED = 0;
constexpr uint32_t MAPI_AMBIGUOUS = 1;
constexpr uint32_t MAPI_RESOLVED = 2;

// An entry identifier: opaque bytes.
using EntryId = std::string;

// One property value. Which member holds the value follows the tag's type:
//   PT_LONG, PT_BOOLEAN (0 or 1) -> l;  PT_ERROR -> l holds the error code;
//   PT_STRING8 (text) and PT_BINARY (bytes) -> s;  PT_SYSTIME -> ft (100-ns ticks since 1601, UTC);
//   PT_MV_STRING8 -> mv;  PT_NULL and PT_OBJECT carry no value.
struct PropValue {
  PropTag tag = PR_NULL;
  int32_t l = 0;
  int64_t ft = 0;
  std::string s;
  std::vector<std::string> mv;

  static PropValue Null() { return PropValue{}; }
  static PropValue Long(PropTag tag, int32_t v);
  static PropValue Bool(PropTag tag, bool v);
  static PropValue String(PropTag tag, std::string v);
  static PropValue Binary(PropTag tag, std::string bytes);
  static PropValue SysTime(PropTag tag, int64_t filetime);
  static PropValue MvString(PropTag tag, std::vector<std::string> v);
  static PropValue Object(PropTag tag);
  // PT_ERROR value for the identifier of `tag`, carrying `code`.
  static PropValue Error(PropTag tag, HRESULT code = MAPI_E_NOT_FOUND);

  uint16_t type() const { return PROP_TYPE(tag); }
  uint16_t id() const { return PROP_ID(tag); }
  bool IsError() const { return type() == PT_ERROR; }
  // True for values a property bag never stores (PT_ERROR, PT_NULL, PT_OBJECT).
  bool IsPlaceholder() const;
  bool b() const { return l != 0; }

  friend bool operator==(const PropValue& a, const PropValue& b);
};

// A property array: a table row, an address entry, or what GetProps returns.
using PropList = std::vector<PropValue>;
using RowSet = std::vector<PropList>;
using AdrList = std::vector<PropList>;

// The first property with the identifier of `tag` whose type matches (a PT_UNSPECIFIED tag matches
// every type), or nullptr. Error values match only a request for PT_ERROR or PT_UNSPECIFIED.
const PropValue* FindProp(const PropList& props, PropTag tag);
PropValue* FindProp(PropList& props, PropTag tag);
// Replaces the property with the same identifier (whatever its type) or appends `value`.
void SetProp(PropList& props, PropValue value);
// Removes every property with the identifier of `tag`.
void RemoveProp(PropList& props, PropTag tag);

// FILETIME ticks (100 ns since 1601-01-01 UTC) from and to Unix seconds.
int64_t FileTimeFromUnix(time_t t);
time_t UnixFromFileTime(int64_t ft);

}  // namespace qvnx::mapi
