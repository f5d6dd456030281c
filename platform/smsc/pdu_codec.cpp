/*
 * Converts between a Dictionary of named fields and the bytes of an SMPP PDU, and renders a PDU as
 * one log line. Encoder and Decoder follow the same tables: a 16-byte header, the body fields of
 * the command in order, then optional TLVs. EncodePdu builds in a local buffer and hands it over
 * only on success. DecodePdu fills the caller's dictionary as it goes, so after a failure it holds
 * what was read up to then.
 */
#include "platform/smsc/pdu_codec.h"

#include "platform/base/strings.h"
#include "platform/smsc/pdu_fields.h"
#include "platform/smsc/smsc.h"

namespace qvnx::smsc {

namespace {

// 0 stands for the kinds that are not integers, and callers branch on it.
size_t IntSize(FieldKind kind) {
  switch (kind) {
    case FieldKind::kInt8: return 1;
    case FieldKind::kInt16: return 2;
    case FieldKind::kInt32: return 4;
    default: return 0;
  }
}

void PutInt(std::string* out, uint32_t v, size_t size) {
  // Highest byte first: 0x0102 in two bytes shifts by 8 for 01, then by 0 for 02. Bytes above size
  // are dropped, so the range has to be checked before the call.
  for (size_t i = size; i > 0; --i) out->push_back(static_cast<char>((v >> (8 * (i - 1))) & 0xFF));
}

uint32_t GetInt(std::string_view bytes, size_t pos, size_t size) {
  uint32_t v = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended. 01 F4 gives 1, then 500. There is
  // no bounds check: the caller makes sure that pos + size lies within bytes.
  for (size_t i = 0; i < size; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[pos + i]);
  return v;
}

// ---- encoding -------------------------------------------------------------------------------------

struct Encoder {
  const Dictionary& pdu;
  std::string* out;
  std::string* why;

  uint32_t Fail(uint32_t code, std::string_view key, std::string_view what) {
    *why = std::string(key) + ": " + std::string(what);
    return code;
  }

  // The value of one field in its wire form (without a TLV's tag and length).
  uint32_t FieldBytes(const FieldSpec& f, std::string* bytes) {
    // A missing key is no error. The field goes out as 0 or empty, because the body fields are
    // found by position and none may be skipped.
    const SxValue* v = pdu.Find(f.key);
    size_t isize = IntSize(f.kind);
    if (isize != 0) {
      uint32_t n = 0;
      if (v != nullptr) {
        if (!v->IsNumber()) return Fail(kSxErrType, f.key, "a number is needed");
        n = v->number;
      }
      // For one byte, 255 >> 8 is 0 and passes, 256 >> 8 is 1 and fails. Four-byte fields skip the
      // test, since shifting a 32-bit value by 32 is undefined.
      if (isize < 4 && n >> (8 * isize) != 0) return Fail(kSxErrRange, f.key, "value does not fit the field");
      PutInt(bytes, n, isize);
      return kSxSuccess;
    }
    std::string text;
    if (v != nullptr) {
      if (!v->IsText()) return Fail(kSxErrType, f.key, "a text or bytes are needed");
      text = v->bytes;
    }
    switch (f.kind) {
      case FieldKind::kCString:
        // A NUL inside the text would end the field early, and a reader would take the rest for
        // the next field.
        if (text.find('\0') != std::string::npos) return Fail(kSxErrArgument, f.key, "text holds a NUL byte");
        // The table's max includes the closing NUL: with a max of 9, eight characters fit.
        if (text.size() + 1 > f.max) return Fail(kSxErrRange, f.key, "text too long for the field");
        *bytes += text;
        bytes->push_back('\0');
        return kSxSuccess;
      case FieldKind::kShortMessage:
        if (text.size() > f.max) return Fail(kSxErrRange, f.key, "message too long for the field");
        // The length takes a single byte, so the table's max for this kind must not exceed 255.
        PutInt(bytes, static_cast<uint32_t>(text.size()), 1);
        *bytes += text;
        return kSxSuccess;
      default:  // kOctets
        if (text.size() > f.max) return Fail(kSxErrRange, f.key, "value too long for the field");
        *bytes += text;
        return kSxSuccess;
    }
  }

  uint32_t Tlv(uint16_t tag, const std::string& value) {
    PutInt(out, tag, 2);
    // The length covers the value alone, not the four bytes of tag and length.
    PutInt(out, static_cast<uint32_t>(value.size()), 2);
    *out += value;
    return kSxSuccess;
  }

  uint32_t Run() {
    std::optional<uint32_t> id = pdu.Number(kKeyCommandId);
    if (!id) return Fail(kSxErrCommand, kKeyCommandId, "missing or not a number");
    const PduSpec* spec = FindPdu(*id);
    if (spec == nullptr) return Fail(kSxErrCommand, kKeyCommandId, "unknown command " + base::Format("0x%08x", *id));
    std::string body;
    for (const FieldSpec& f : spec->body) {
      if (uint32_t rc = FieldBytes(f, &body); rc != kSxSuccess) return rc;
    }
    out->clear();
    PutInt(out, 0, 4);  // command_length, filled in below
    PutInt(out, *id, 4);
    // Status and sequence number fall back to 0, whereas a PDU without a command id is refused
    // above.
    PutInt(out, pdu.Number(kKeyCommandStatus).value_or(0), 4);
    PutInt(out, pdu.Number(kKeySequenceNumber).value_or(0), 4);
    *out += body;
    for (const TlvSpec& t : AllTlvs()) {
      // An absent optional field is left out altogether, unlike a body field, which is written
      // empty.
      if (pdu.Find(t.field.key) == nullptr) continue;
      std::string value;
      if (uint32_t rc = FieldBytes(t.field, &value); rc != kSxSuccess) return rc;
      Tlv(t.tag, value);
    }
    // Raw TLVs come last and are written as given, with only the two-byte length as their limit.
    for (const auto& [key, value] : pdu.values()) {
      uint16_t tag = 0;
      if (!ParseRawTlvKey(key, &tag)) continue;
      if (!value.IsText()) return Fail(kSxErrType, key, "bytes are needed");
      if (value.bytes.size() > 0xFFFF) return Fail(kSxErrRange, key, "value too long");
      Tlv(tag, value.bytes);
    }
    std::string length;
    // The length is known only now and counts its own four bytes: a bare header gives 16, written
    // 00 00 00 10.
    PutInt(&length, static_cast<uint32_t>(out->size()), 4);
    out->replace(0, 4, length);
    return kSxSuccess;
  }
};

// ---- decoding -------------------------------------------------------------------------------------

struct Decoder {
  std::string_view bytes;
  Dictionary* out;
  std::string* why;
  // Starts behind the header, so Run has to check the size before it calls Field or Tlvs.
  size_t pos = kHeaderSize;

  uint32_t Malformed(std::string_view key, std::string_view what) {
    *why = std::string(key) + ": " + std::string(what);
    return kSxErrMalformedPdu;
  }

  uint32_t Field(const FieldSpec& f, size_t end) {
    // end is the end of the PDU for a body field and the end of the value for a TLV. pos must not
    // be beyond it, or the subtraction wraps; the size tests below see to that before pos moves.
    size_t left = end - pos;
    if (size_t isize = IntSize(f.kind); isize != 0) {
      if (left < isize) return Malformed(f.key, "cut short");
      out->SetNumber(f.key, isize == 1 ? kSxTypeChar : kSxTypeLong, GetInt(bytes, pos, isize));
      pos += isize;
      return kSxSuccess;
    }
    switch (f.kind) {
      case FieldKind::kCString: {
        // The search stops at end, and the position found counts from pos: for "ab" and its NUL it
        // is 2, so pos moves on by 3.
        size_t nul = bytes.substr(pos, left).find('\0');
        if (nul == std::string_view::npos) return Malformed(f.key, "text without NUL");
        out->SetBytes(f.key, kSxTypeString, std::string(bytes.substr(pos, nul)));
        pos += nul + 1;
        return kSxSuccess;
      }
      case FieldKind::kShortMessage: {
        if (left < 1) return Malformed(f.key, "cut short");
        size_t n = static_cast<uint8_t>(bytes[pos]);
        // left - 1 is what remains after the length byte. With left at 5 and a length byte of 5,
        // only 4 bytes remain and the field is refused.
        if (left - 1 < n) return Malformed(f.key, "sm_length beyond the PDU");
        out->SetBytes(f.key, kSxTypeBinary, std::string(bytes.substr(pos + 1, n)));
        pos += 1 + n;
        return kSxSuccess;
      }
      default:  // kOctets: the whole TLV value
        out->SetBytes(f.key, kSxTypeBinary, std::string(bytes.substr(pos, left)));
        pos = end;
        return kSxSuccess;
    }
  }

  uint32_t Tlvs() {
    while (pos < bytes.size()) {
      if (bytes.size() - pos < 4) return Malformed("TLV", "cut short");
      uint16_t tag = static_cast<uint16_t>(GetInt(bytes, pos, 2));
      size_t len = GetInt(bytes, pos + 2, 2);
      pos += 4;
      // Comparing with the bytes that remain needs no pos + len, and pos is at most bytes.size()
      // here, so the difference cannot wrap.
      if (bytes.size() - pos < len) return Malformed("TLV", base::Format("length of tag 0x%04x beyond the PDU", tag));
      size_t end = pos + len;
      const TlvSpec* t = FindTlv(tag);
      if (t == nullptr) {
        // An unknown tag is kept, not refused: 0x1401 is stored under TLV_1401.
        out->SetBytes(base::Format("TLV_%04X", tag), kSxTypeBinary, std::string(bytes.substr(pos, len)));
      } else if (size_t isize = IntSize(t->field.kind); isize != 0 && len != isize) {
        // Checked here because Field would read a longer value's first bytes and the surplus would
        // be skipped unnoticed.
        return Malformed(t->field.key, "wrong length");
      } else if (t->field.kind == FieldKind::kCString) {
        // The value is the text and its NUL; a missing NUL is tolerated.
        std::string_view v = bytes.substr(pos, len);
        // Without a NUL, find returns npos and substr takes the whole value. Text after the first
        // NUL is dropped.
        out->SetBytes(t->field.key, kSxTypeString, std::string(v.substr(0, v.find('\0'))));
      } else if (uint32_t rc = Field(t->field, end); rc != kSxSuccess) {
        return rc;
      }
      // The branches that do not call Field leave pos at the start of the value, so it is moved
      // here.
      pos = end;
    }
    return kSxSuccess;
  }

  uint32_t Run() {
    // Set before any check, so the dictionary has a command id even when the bytes are too few for
    // a header.
    out->SetNumber(kKeyCommandId, kSxTypeLong, 0);
    if (bytes.size() < kHeaderSize) {
      *why = "PDU shorter than its header";
      return kSxErrPduLength;
    }
    PduHeader h = ReadHeader(bytes);
    // The header goes in before the length and command are judged, so the caller can still see the
    // sequence number of a refused PDU.
    out->SetNumber(kKeyCommandId, kSxTypeLong, h.command_id);
    out->SetNumber(kKeyCommandStatus, kSxTypeLong, h.status);
    out->SetNumber(kKeySequenceNumber, kSxTypeLong, h.sequence);
    if (h.length != bytes.size()) {
      *why = base::Format("command_length %u for %zu bytes", h.length, bytes.size());
      return kSxErrPduLength;
    }
    const PduSpec* spec = FindPdu(h.command_id);
    if (spec == nullptr) {
      *why = base::Format("unknown command 0x%08x", h.command_id);
      return kSxErrUnknownCommand;
    }
    // A response that reports an error may consist of the header alone, and its body fields are
    // then not expected. Any other PDU of that size must have a command without body fields, or
    // Field reports it as cut short.
    bool bare_error = (h.command_id & kResponseBit) != 0 && h.status != 0 && bytes.size() == kHeaderSize;
    if (!bare_error) {
      for (const FieldSpec& f : spec->body) {
        if (uint32_t rc = Field(f, bytes.size()); rc != kSxSuccess) return rc;
      }
    }
    return Tlvs();
  }
};

// ---- dump -----------------------------------------------------------------------------------------

void AppendQuoted(std::string* line, const std::string& text) {
  line->push_back('"');
  for (unsigned char c : text) {
    // Quotes, backslashes and all bytes outside printable ASCII become \x and the byte in hex, so
    // a line break in a message cannot split the log line.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      line->push_back(static_cast<char>(c));
    } else {
      *line += "\\x";
      base::AppendHexByte(*line, c);
    }
  }
  line->push_back('"');
}

void AppendValue(std::string* line, std::string_view key, const SxValue& v) {
  *line += " " + base::ToLower(key) + "=";
  // Shows only whether the password is empty. The match is case-sensitive, so the name here must
  // be spelled as in the field table.
  if (key == "PASSWORD") {
    *line += v.IsText() && v.bytes.empty() ? "\"\"" : "<hidden>";
  } else if (v.IsNumber()) {
    *line += std::to_string(v.number);
  } else {
    AppendQuoted(line, v.bytes);
  }
}

}  // namespace

// Needs at least 16 bytes, which GetInt does not check; callers have to test the size first, as
// Decoder::Run does.
PduHeader ReadHeader(std::string_view bytes) {
  PduHeader h;
  h.length = GetInt(bytes, 0, 4);
  h.command_id = GetInt(bytes, 4, 4);
  h.status = GetInt(bytes, 8, 4);
  h.sequence = GetInt(bytes, 12, 4);
  return h;
}

uint32_t EncodePdu(const Dictionary& pdu, std::string* out, std::string* why) {
  std::string bytes;
  std::string reason;
  uint32_t rc = Encoder{pdu, &bytes, &reason}.Run();
  if (rc == kSxSuccess) {
    *out = std::move(bytes);
  } else if (why != nullptr) {
    *why = std::move(reason);
  }
  return rc;
}

uint32_t DecodePdu(std::string_view bytes, Dictionary* out, std::string* why) {
  std::string reason;
  uint32_t rc = Decoder{bytes, out, &reason}.Run();
  if (rc != kSxSuccess && why != nullptr) *why = std::move(reason);
  return rc;
}

std::string DumpPdu(const Dictionary& pdu) {
  uint32_t id = pdu.Number(kKeyCommandId).value_or(0);
  const PduSpec* spec = FindPdu(id);
  std::string line = spec != nullptr ? std::string(spec->name) : base::Format("command_0x%08x", id);
  line += base::Format(" seq=%u status=0x%08x", pdu.Number(kKeySequenceNumber).value_or(0),
                       pdu.Number(kKeyCommandStatus).value_or(0));
  if (spec != nullptr) {
    // Same order as the encoder: body fields, known TLVs, raw TLVs. Absent fields are left out,
    // and keys that belong to none of these groups do not appear.
    for (const FieldSpec& f : spec->body) {
      if (const SxValue* v = pdu.Find(f.key)) AppendValue(&line, f.key, *v);
    }
  }
  for (const TlvSpec& t : AllTlvs()) {
    if (const SxValue* v = pdu.Find(t.field.key)) AppendValue(&line, t.field.key, *v);
  }
  for (const auto& [key, value] : pdu.values()) {
    uint16_t tag = 0;
    if (ParseRawTlvKey(key, &tag)) AppendValue(&line, key, value);
  }
  return line;
}

}  // namespace qvnx::smsc
