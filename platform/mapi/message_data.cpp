/*
 * Turns a message tree into the line-based text that is kept in files, and back. Encoding walks
 * the tree recursively: properties first, then recipients, then attachments, each of which may
 * open another whole message. Decoding splits the text into lines and moves one shared cursor
 * through them, with one method per kind of block, each consuming its own "end". Single values go
 * through EncodeValue and DecodeValue, which have to stay exact mirrors of each other. Any
 * malformed line fails the whole decode, so a caller gets a complete message or none.
 */
#include "platform/mapi/message_data.h"

#include <algorithm>
#include <charconv>

#include "platform/base/strings.h"
#include "platform/mapi/entry_ids.h"

namespace qvnx::mapi {

// A unique_ptr cannot be copied, so the embedded message is cloned. That clone copies its own
// attachments through this same constructor, so the copy is deep at each level and shares nothing
// with the source.
AttachmentData::AttachmentData(const AttachmentData& other)
    : number(other.number),
      props(other.props),
      embedded(other.embedded ? std::make_unique<MessageData>(*other.embedded) : nullptr) {}

AttachmentData& AttachmentData::operator=(const AttachmentData& other) {
  if (this != &other) {
    number = other.number;
    props = other.props;
    // The clone is complete before the old embedded message is released, so `other` may even be an
    // attachment inside the message being replaced.
    embedded = other.embedded ? std::make_unique<MessageData>(*other.embedded) : nullptr;
  }
  return *this;
}

// Defined here because MessageData is still incomplete where the header declares this struct, and
// unique_ptr needs the full type to delete it.
AttachmentData::~AttachmentData() = default;

void StoreValues(PropList& props, const PropList& values, std::initializer_list<PropTag> computed) {
  for (const PropValue& v : values) {
    if (v.IsPlaceholder()) continue;
    // Compares identifiers without the type half of the tag, so a computed property is skipped
    // even when the caller passes it with another type.
    if (std::any_of(computed.begin(), computed.end(), [&](PropTag t) { return PROP_ID(t) == v.id(); }))
      continue;
    SetProp(props, v);
  }
}

namespace {

constexpr std::string_view kHeader = "QVNX-MAPI 1";

// Percent-encodes control bytes, "%" and the bytes listed in `extra`. Line feeds and carriage
// returns become %0A and %0D, so a value stays on its line and loses nothing when the decoder
// strips a trailing CR. Bytes from 0x80 up pass unchanged.
std::string Escape(std::string_view s, std::string_view extra) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7F || extra.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('%');
      base::AppendHexByte(out, c, /*upper=*/true);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool Unescape(std::string_view s, std::string& out) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      r.push_back(s[i]);
      continue;
    }
    std::string byte;
    // Both hex digits must be present: "%41" at the end of the text passes (0 + 2 < 3), "%4"
    // fails.
    if (i + 2 >= s.size()) return false;
    if (!base::HexDecode(s.substr(i + 1, 2), byte) || byte.size() != 1) return false;
    r += byte;
    i += 2;
  }
  out = std::move(r);
  return true;
}

// The whole text must be one number in the range of T: "12x" fails because parsing stops before
// the end, and so do an empty text, a leading blank and a "+".
template <typename T>
bool ParseNumber(std::string_view s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

void EncodeBody(const MessageData& m, std::string& out);

void EncodeProps(const PropList& props, std::string& out) {
  for (const PropValue& v : props) {
    // DecodeValue refuses types that carry no value, so a single placeholder line would make the
    // whole file unreadable.
    if (v.IsPlaceholder()) continue;
    out += base::Format("%08X ", v.tag);
    out += EncodeValue(v);
    out += '\n';
  }
}

void EncodeBody(const MessageData& m, std::string& out) {
  EncodeProps(m.props, out);
  for (const RecipientData& r : m.recipients) {
    out += "recipient " + std::to_string(r.row_id) + "\n";
    EncodeProps(r.props, out);
    out += "end\n";
  }
  for (const AttachmentData& a : m.attachments) {
    out += "attachment " + std::to_string(a.number) + "\n";
    EncodeProps(a.props, out);
    if (a.embedded) {
      out += "embedded\n";
      EncodeBody(*a.embedded, out);
      out += "end\n";
    }
    out += "end\n";
  }
}

// Recursive-descent reader over the lines of one text. The lines are views into that text, so it
// must outlive the decoder.
class Decoder {
 public:
  explicit Decoder(std::string_view text) {
    for (std::string_view rest = text; !rest.empty();) {
      size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      // A line feed at the very end adds no empty line, while a blank line anywhere else is kept
      // and later refused as a malformed property.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
  }

  bool Run(MessageData& out) {
    if (lines_.empty() || lines_[0] != kHeader) return false;
    pos_ = 1;
    return Body(out, false) && pos_ == lines_.size();
  }

 private:
  // Reads a property line into `props`; false when the line is not one.
  bool Prop(std::string_view line, PropList& props) {
    if (line.size() < 8 || (line.size() > 8 && line[8] != ' ')) return false;
    std::string tag_bytes;
    if (!base::HexDecode(line.substr(0, 8), tag_bytes)) return false;
    PropTag tag = 0;
    // The hex digits are most significant first: "0037001E" gives the bytes 00 37 00 1E and so the
    // tag 0x0037001E.
    for (unsigned char c : tag_bytes) tag = (tag << 8) | c;
    PropValue v;
    if (!DecodeValue(tag, line.size() > 8 ? line.substr(9) : std::string_view(), v)) return false;
    props.push_back(std::move(v));
    return true;
  }

  static bool Keyword(std::string_view line, std::string_view word, int32_t* number) {
    if (number == nullptr) return line == word;
    if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word || line[word.size()] != ' ')
      return false;
    return ParseNumber(line.substr(word.size() + 1), *number);
  }

  // Properties only, up to "end".
  bool PropsUntilEnd(PropList& props) {
    while (pos_ < lines_.size()) {
      std::string_view line = lines_[pos_++];
      if (line == "end") return true;
      if (!Prop(line, props)) return false;
    }
    return false;
  }

  bool Attachment(AttachmentData& a) {
    while (pos_ < lines_.size()) {
      std::string_view line = lines_[pos_++];
      if (line == "end") return true;
      if (line == "embedded") {
        // A second embedded message in one attachment is refused. With 64 messages already open,
        // depth_ is 64 and the next "embedded" fails before any recursion.
        if (a.embedded || depth_ == kMaxEmbeddingDepth) return false;
        a.embedded = std::make_unique<MessageData>();
        ++depth_;
        const bool read = Body(*a.embedded, true);
        // Lowered on failure as well as success, so depth_ counts open levels and not the messages
        // read so far; siblings do not add up.
        --depth_;
        if (!read) return false;
        continue;
      }
      if (!Prop(line, a.props)) return false;
    }
    return false;
  }

  // Reads one message's content. An "end" closes an embedded message but is an error at the top
  // level, and running out of lines is the reverse: right at the top level, a truncated file when
  // nested.
  bool Body(MessageData& m, bool nested) {
    while (pos_ < lines_.size()) {
      std::string_view line = lines_[pos_++];
      int32_t n = 0;
      if (line == "end") return nested;
      if (Keyword(line, "recipient", &n)) {
        m.recipients.push_back(RecipientData{n, {}});
        if (!PropsUntilEnd(m.recipients.back().props)) return false;
      } else if (Keyword(line, "attachment", &n)) {
        m.attachments.emplace_back();
        m.attachments.back().number = n;
        // The reference to the last attachment stays valid during the recursion, since nested
        // messages add to their own vectors and not to this one.
        if (!Attachment(m.attachments.back())) return false;
      } else if (!Prop(line, m.props)) {
        return false;
      }
    }
    return !nested;
  }

  std::vector<std::string_view> lines_;
  size_t pos_ = 0;
  int depth_ = 0;  // embedded messages open around the current line
};

}  // namespace

std::string EncodeValue(const PropValue& v) {
  switch (v.type()) {
    case PT_LONG:
    case PT_BOOLEAN:
      return std::to_string(v.l);
    case PT_SYSTIME:
      return std::to_string(v.ft);
    case PT_BINARY:
      return base::HexEncode(v.s);
    case PT_STRING8:
      return Escape(v.s, "");
    // The count tells an empty list, "0 ", from a list of one empty string, "1 ". Comma and blank
    // are escaped inside the values: {"a,b", "c"} becomes "2 a%2Cb,c".
    case PT_MV_STRING8: {
      std::string out = std::to_string(v.mv.size()) + " ";
      for (size_t i = 0; i < v.mv.size(); ++i) {
        if (i > 0) out += ',';
        out += Escape(v.mv[i], ", ");
      }
      return out;
    }
    default:
      return std::string();
  }
}

// Works on a local value and moves it to `out` at the end, so a failed decode leaves `out` as it
// was. A type without a text form is an error here, though EncodeValue gives an empty string for
// it.
bool DecodeValue(PropTag tag, std::string_view text, PropValue& out) {
  PropValue v;
  v.tag = tag;
  switch (PROP_TYPE(tag)) {
    case PT_LONG:
      if (!ParseNumber(text, v.l)) return false;
      break;
    case PT_BOOLEAN:
      if (text != "0" && text != "1") return false;
      v.l = text == "1";
      break;
    case PT_SYSTIME:
      if (!ParseNumber(text, v.ft)) return false;
      break;
    case PT_BINARY:
      if (!base::HexDecode(text, v.s)) return false;
      break;
    case PT_STRING8:
      if (!Unescape(text, v.s)) return false;
      break;
    case PT_MV_STRING8: {
      size_t blank = text.find(' ');
      size_t count = 0;
      if (blank == std::string_view::npos || !ParseNumber(text.substr(0, blank), count)) return false;
      std::string_view rest = text.substr(blank + 1);
      if (count == 0) {
        if (!rest.empty()) return false;
        break;
      }
      // Splitting has to come before unescaping: "a%2Cb,c" gives the pieces "a%2Cb" and "c",
      // whereas unescaping first would turn the escaped comma into a separator.
      for (const std::string& piece : base::Split(rest, ',')) {
        std::string value;
        if (!Unescape(piece, value)) return false;
        v.mv.push_back(std::move(value));
      }
      if (v.mv.size() != count) return false;
      break;
    }
    default:
      return false;
  }
  out = std::move(v);
  return true;
}

std::string EncodeMessage(const MessageData& m) {
  std::string out(kHeader);
  out += '\n';
  EncodeBody(m, out);
  return out;
}

bool DecodeMessage(std::string_view text, MessageData& out) {
  // Decoding fills a local message, so a text that fails halfway leaves nothing of itself in
  // `out`.
  MessageData m;
  if (!Decoder(text).Run(m)) return false;
  out = std::move(m);
  return true;
}

}  // namespace qvnx::mapi
