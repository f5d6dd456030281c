/*
 * Reads, checks, rewrites and masks the texts that tell how a device is reached. Most work on an
 * entry starts with the word before its first ":": FormOf looks it up among the protocol layouts,
 * and the check and the masking branch on that answer. ReadEntry then gives the numbered fields,
 * and a function that changes one puts the entry together again with BuildEntry. The list
 * functions cut at ";" and hand the pieces to the functions for one entry. Nothing is kept between
 * calls.
 */
#include "common/device/access_entry.h"

#include <algorithm>
#include <functional>

#include "common/device/device_values.h"
#include "common/device/entry_fields.h"
#include "platform/base/strings.h"

namespace device {

namespace {

// Text before the first "," of `rest` and whether there was one; `rest` keeps what follows it.
bool TakeBeforeComma(std::string_view& rest, std::string_view& field) {
  size_t comma = rest.find(',');
  // On false both arguments stay as they were, so the caller still holds the unread text in
  // `rest`.
  if (comma == std::string_view::npos) return false;
  field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ParseCommSettings(std::string_view text, CommSettings& comm) {
  std::string_view rest = text;
  std::string_view field;
  if (!TakeBeforeComma(rest, field)) {
    comm.Baud = ReadDecimal(text);
    return;
  }
  comm.Baud = ReadDecimal(field);
  if (!TakeBeforeComma(rest, field)) return;
  comm.DataBits = ReadDecimal(field);
  if (!TakeBeforeComma(rest, field)) return;
  if (field == "E") comm.Parity = 2;
  else if (field == "O") comm.Parity = 1;
  else if (field == "N") comm.Parity = 0;
  else if (field == "M") comm.Parity = 3;
  // Text after a further "," is dropped: "2400,8,N,1,x" gives the stop bits text "1".
  std::string_view stop = rest.substr(0, rest.find(','));
  // The Win32 code for two stop bits is 2, not 1, which stands for one and a half.
  if (stop == "1") comm.StopBits = 0;
  else if (stop == "2") comm.StopBits = 2;
}

bool ParseTapEntry(std::string_view entry, TapEntryFields& out, int32_t& max_page_length) {
  std::optional<EntryFields> fields = ReadEntry(EntryProtocol::kTap, entry);
  if (!fields) return false;
  out.PhoneNumber = fields->Text(tap_field::kNumber);
  out.PortSettings = fields->Text(tap_field::kPortSettings);
  out.Password = fields->Text(tap_field::kPassword);
  out.MessagesPerCall = fields->Text(tap_field::kMessagesPerCall);
  fields->ReadNumber(tap_field::kMaxLength, max_page_length);
  return true;
}

bool ParseDtmfEntry(std::string_view entry, DtmfEntryFields& out) {
  std::optional<EntryFields> fields = ReadEntry(EntryProtocol::kDtmf, entry);
  if (!fields) return false;
  // The pointers stand in the order of the DTMF fields, because the field number less kNumber is
  // the index. A layout with more fields needs more pointers here, or the loop below runs past the
  // array.
  std::string* ordered[] = {&out.PhoneNumber, &out.PauseAfterDial, &out.PauseAfterPin, &out.Separator};
  // Ends at the first absent field, so the texts after it keep what the caller preset.
  for (size_t i = dtmf_field::kNumber; fields->Has(i); ++i) ordered[i - dtmf_field::kNumber]->assign(fields->Text(i));
  return true;
}

// With digits_only, area code "212" and prefix "9,", the number "1-212-555-0100" becomes
// "12125550100", loses its first four characters and comes out as "9,5550100". Kept commas count
// toward the length. An area code that is not three characters long, an empty one included,
// matches nothing, so the number then just gets the prefix.
std::string ApplyDialRule(std::string_view number, std::string_view dialing_prefix, std::string_view area_code,
                          bool digits_only) {
  std::string n;
  if (digits_only) {
    for (char c : number)
      if (IsDigit(c) || c == ',') n.push_back(c);
  } else {
    n.assign(number);
  }
  if (n.size() == 10 && std::string_view(n).substr(0, 3) == area_code) {
    n.erase(0, 3);
  } else if (n.size() == 11 && n[0] == '1' && std::string_view(n).substr(1, 3) == area_code) {
    n.erase(0, 4);
  }
  return std::string(dialing_prefix) + n;
}

bool IsDirectLine(std::string_view number) { return number.substr(0, 3) == "COM"; }

std::vector<std::string> SplitAccessList(std::string_view list) {
  std::string copy(list);
  for (char& c : copy)
    if (c == '|') c = ':';
  std::vector<std::string> entries;
  for (std::string& piece : qvnx::base::Split(copy, ';'))
    if (!piece.empty()) entries.push_back(std::move(piece));
  return entries;
}

// Nothing is escaped: an entry that itself holds ";" comes back from SplitAccessList as two.
std::string JoinAccessList(const std::vector<std::string>& entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ';';
    out += entries[i];
  }
  return out;
}

// The result points into `entry` and is good only as long as that text lives.
std::string_view ProtocolWordOf(std::string_view entry) {
  std::string_view word = entry.substr(0, entry.find(':'));
  // The cast matters where char is signed: without it bytes from 0x80 up would be negative and be
  // trimmed as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  while (!word.empty() && blank(word.front())) word.remove_prefix(1);
  while (!word.empty() && blank(word.back())) word.remove_suffix(1);
  return word;
}

// "SMPP:[::1]~p:2775:id" gives "SMPP", "[::1]~p", "2775" and "id".
std::vector<std::string> SplitEntryFields(std::string_view entry) {
  std::vector<std::string> fields;
  size_t colon = entry.find(':');
  fields.emplace_back(entry.substr(0, colon));
  if (colon == std::string_view::npos) return fields;
  std::string_view rest = entry.substr(colon + 1);
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    // The search for the next ":" starts at the "]", so the colons inside the brackets are passed
    // over while a "~prefix" after them stays in the host field.
    size_t end = close == std::string_view::npos ? rest.size() : rest.find(':', close);
    fields.emplace_back(rest.substr(0, end));
    // The end is npos when no ":" follows the "]", and the full size when the "[" is never closed.
    // Both mean that the host was the last field; going on would add the same text twice or cut
    // past the end.
    if (end == std::string_view::npos || end == rest.size()) return fields;
    rest.remove_prefix(end + 1);
  }
  for (std::string& field : qvnx::base::Split(rest, ':')) fields.push_back(std::move(field));
  return fields;
}

// "COM1" is bare, "COM1:2400" a direct line and "5550100:x" names no protocol. The ":" is tested
// first, so a protocol word standing alone counts as bare.
EntryForm FormOf(std::string_view entry) {
  if (entry.find(':') == std::string_view::npos) return EntryForm::kBare;
  const std::string_view word = ProtocolWordOf(entry);
  if (LayoutOfWord(word) != nullptr) return EntryForm::kProtocol;
  return IsDirectLine(word) ? EntryForm::kDirectLine : EntryForm::kNoProtocol;
}

// Field 0 is the protocol word, which leaves 0 free to mean no secret. A direct line with fields
// gives 0 as well, although MaskEntry empties its password by reading it as a TAP entry.
int SecretFieldOf(std::string_view entry) {
  const EntryLayout* layout = LayoutOfWord(ProtocolWordOf(entry));
  return layout ? static_cast<int>(layout->secret) : 0;
}

namespace {

// Whether field 1 opens a bracketed host that no "]" closes.
bool HostBracketOpen(const std::vector<std::string>& fields) {
  // Needs fields from a host-aware split: a plain split cuts "[::1]" at its first ":" and would
  // make a closed host look open.
  return fields.size() > 1 && !fields[1].empty() && fields[1].front() == '[' &&
         fields[1].find(']') == std::string::npos;
}

}  // namespace

bool AccessEntryPortValid(std::string_view entry) {
  const EntryLayout* layout = LayoutOfWord(ProtocolWordOf(entry));
  if (layout == nullptr || layout->port == 0) return true;
  std::optional<EntryFields> fields = ReadEntry(layout->protocol, entry, EntrySplit::kHostAware);
  // Must come before the port is read: an open bracket swallows the rest of the entry, so the port
  // field would be empty and pass as not given.
  if (HostBracketOpen(fields->All())) return false;
  const std::string& port = fields->Text(layout->port);
  if (port.empty()) return true;
  // Five digits reach at most 99999, so the sum below cannot overflow. Leading zeros count:
  // "00080" passes as 80, "000080" does not.
  if (port.size() > 5) return false;
  uint32_t value = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

namespace {

// Whether a value of a field is longer than the layout allows; `why` names the first such field.
bool HasOverlongValue(const EntryFields& fields, std::string* why) {
  const EntryLayout& layout = fields.Layout();
  for (size_t i = 1; i <= layout.fields.size(); ++i) {
    const EntryFieldSpec& spec = layout.Field(i);
    if (ValueFits(spec, fields.Text(i))) continue;
    // The text is made from the layout's names and limit, never from the value, which may be a
    // password.
    if (why != nullptr) {
      *why = qvnx::base::Format("the %s %s is longer than %zu characters", std::string(layout.word).c_str(),
                                std::string(spec.name).c_str(), spec.max_value);
    }
    return true;
  }
  return false;
}

}  // namespace

bool ValueFits(const EntryFieldSpec& spec, std::string_view value) {
  if (spec.max_value == 0) return true;
  if (spec.leading) return value.substr(0, value.find('~')).size() <= spec.max_value;
  const size_t tilde = spec.paired ? value.find('~') : std::string_view::npos;
  // For a paired field with a limit of 8, "abcdefgh~12345678" fits: the "~" is at 8, and 17 - 8 -
  // 1 leaves 8 after it. A second "~" counts as part of the second value.
  const size_t longest = tilde == std::string_view::npos ? value.size() : std::max(tilde, value.size() - tilde - 1);
  return longest <= spec.max_value;
}

// `why` is written only along with a fault, so callers go by the result and not by the text.
EntryFault CheckAccessEntry(std::string_view entry, std::string* why) {
  const EntryForm form = FormOf(entry);
  if (form == EntryForm::kNoProtocol) {
    if (why != nullptr) *why = "the entry holds \":\" but names no protocol";
    return EntryFault::kNoProtocol;
  }
  if (form != EntryForm::kProtocol) return EntryFault::kNone;
  // The port and bracket test goes before the lengths, because with an open bracket field 1 holds
  // the whole rest and a length fault would name the wrong field.
  if (!AccessEntryPortValid(entry)) {
    if (why != nullptr) *why = "the port is not a number from 1 to 65535, or a \"[\" host is not closed";
    return EntryFault::kBadPort;
  }
  const EntryLayout* layout = LayoutOfWord(ProtocolWordOf(entry));
  std::optional<EntryFields> fields = ReadEntry(layout->protocol, entry, EntrySplit::kHostAware);
  if (fields && HasOverlongValue(*fields, why)) return EntryFault::kValueTooLong;
  return EntryFault::kNone;
}

namespace {

std::string KeptSlashes(std::string_view field, bool keep_slashes) {
  // "a/b/c" becomes "//" when slashes are kept, else an empty text.
  return std::string(keep_slashes ? static_cast<size_t>(std::count(field.begin(), field.end(), '/')) : 0, '/');
}

// An entry whose fields no one can tell: only its ":" kept, every field written empty, the first too
// (with no protocol word in front, it may be a password as well as any other field).
std::string MaskEveryField(std::string_view entry, bool keep_slashes) {
  std::vector<std::string> fields = qvnx::base::Split(entry, ':');
  for (std::string& field : fields) field = KeptSlashes(field, keep_slashes);
  return BuildEntry(fields.front(), std::span(fields).subspan(1));
}

// Declared ahead because MaskDirectLine and MaskEntry call each other.
std::string MaskEntry(std::string_view entry, bool keep_slashes);

// A direct line with fields reads as "TAP:" + entry: masked as that entry, then without the word.
std::string MaskDirectLine(std::string_view entry, bool keep_slashes) {
  // "COM1:2400,8,N,1:pw:5" is masked as "TAP:COM1:2400,8,N,1:pw:5", whose third field is the
  // password, and returns as "COM1:2400,8,N,1::5". With the word in front FormOf answers
  // kProtocol, so the call does not come back here.
  const std::string word = std::string(LayoutOf(EntryProtocol::kTap).word) + ":";
  return MaskEntry(word + std::string(entry), keep_slashes).substr(word.size());
}

// The entry with its secret field emptied, or with only the "/" of the secret left in it.
std::string MaskEntry(std::string_view entry, bool keep_slashes) {
  const EntryForm form = FormOf(entry);
  if (form == EntryForm::kNoProtocol) return MaskEveryField(entry, keep_slashes);
  if (form == EntryForm::kDirectLine) return MaskDirectLine(entry, keep_slashes);
  const EntryLayout* layout = LayoutOfWord(ProtocolWordOf(entry));
  if (layout == nullptr || layout->secret == 0) return std::string(entry);
  // The split must be host-aware. In "SMPP:[::1]:2775:id:pw" the password is then field 4, as the
  // layout says; a plain split would put "2775" there and leave "pw" readable.
  std::vector<std::string> fields = ReadEntry(layout->protocol, entry, EntrySplit::kHostAware)->All();
  // Where the secret's field cannot be told, the whole rest after the protocol word stands for it; its
  // "[" stays, so the masked entry is refused as the entry was.
  const bool open_host = HostBracketOpen(fields);
  size_t index = open_host ? 1 : layout->secret;
  // An entry too short to reach its secret field has nothing to empty.
  if (index < fields.size()) {
    std::string& field = fields[index];
    field = KeptSlashes(field, keep_slashes);
    if (open_host) field.insert(0, "[");
  }
  return BuildEntry(fields.front(), std::span(fields).subspan(1));
}

std::string MaskList(std::string_view list, bool keep_slashes, bool bare_too) {
  std::string copy(list);
  // Has to happen before any entry is looked at: "SMPP|h|1|id|pw" holds no ":", so it would count
  // as bare and keep its password.
  for (char& c : copy)
    if (c == '|') c = ':';
  std::string out;
  // Split directly and not with SplitAccessList, which drops the empty pieces that must stay in
  // place here.
  std::vector<std::string> pieces = qvnx::base::Split(copy, ';');
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ';';
    out += bare_too && FormOf(pieces[i]) == EntryForm::kBare ? KeptSlashes(pieces[i], true)
                                                            : MaskEntry(pieces[i], keep_slashes);
  }
  return out;
}

}  // namespace

std::string MaskAccessEntry(std::string_view entry) { return MaskEntry(entry, false); }

std::string MaskAccessList(std::string_view list) { return MaskList(list, false, false); }

std::string MaskAccessListKeepingSlashes(std::string_view list) { return MaskList(list, true, false); }

// "55/50100;SMPP:h:1:id:p/w" becomes "/;SMPP:h:1:id:/".
std::string MaskAccessListWhole(std::string_view list) { return MaskList(list, true, true); }

// "/a/b" becomes "a(47)b". One leading "/" is dropped, a second would be written "(47)", and
// DecodeWctpPath does not put the dropped one back.
std::string EncodeWctpPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string out(path);
  qvnx::base::ReplaceAll(out, "/", "(47)");
  return out;
}

std::string DecodeWctpPath(std::string_view field) {
  std::string out(field);
  qvnx::base::ReplaceAll(out, "(47)", "/");
  return out;
}

std::string MapWctpPath(std::string_view entry, const std::function<std::string(std::string_view)>& map) {
  if (!entry.starts_with("WCTP:")) return std::string(entry);
  std::vector<std::string> fields = ReadEntry(EntryProtocol::kWctp, entry)->All();
  // An entry that ends before its path is returned as it stands, and `map` is not called.
  if (fields.size() <= wctp_field::kPath) return std::string(entry);
  fields[wctp_field::kPath] = map(fields[wctp_field::kPath]);
  return BuildEntry(fields.front(), std::span(fields).subspan(1));
}

// Walks the text itself so that empty pieces and a trailing ";" survive; an empty list gives an
// empty text.
std::string MapWctpPaths(std::string_view list, const std::function<std::string(std::string_view)>& map) {
  std::string out;
  for (;;) {
    const size_t end = list.find(';');
    out += MapWctpPath(list.substr(0, end), map);
    if (end == std::string_view::npos) return out;
    out += ';';
    list.remove_prefix(end + 1);
  }
}

// "WCTP:h:80:a(47)b:x" reads "WCTP:h:80:a/b:x". This form is for showing: its "/" would cut a
// "/"-separated device address, so a path to be stored goes through EncodeWctpPath.
std::string AccessEntryAsTyped(std::string_view entry) { return MapWctpPath(entry, DecodeWctpPath); }

std::string AccessListAsTyped(std::string_view list) { return MapWctpPaths(list, DecodeWctpPath); }

}  // namespace device
