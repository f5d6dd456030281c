/*
 * Renders messages as UTF-8 text for people to read, either as a one-line summary or as an
 * indented dump of the whole tree. The dump recurses through attachments into embedded messages
 * and prints each property as a tag and a value, with the value's form chosen by its type. Nothing
 * here reads the text back, so binary values are shown by what they can be recognised as and not
 * in a reversible form.
 */
#include <ctime>

#include "platform/base/cp1252.h"
#include "platform/base/strings.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/envelope_text.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

// Escapes the ANSI bytes first and converts afterwards. The escapes are plain ASCII, so the
// conversion leaves them alone, and a value with line breaks still takes one line of output.
std::string Quote(std::string_view ansi) {
  std::string out = "\"";
  for (unsigned char c : ansi) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          base::AppendHexByte(out, c, /*upper=*/true);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return base::AnsiToUtf8(out + "\"");
}

std::string TagText(PropTag tag) {
  if (auto name = PropTagName(tag)) return std::string(*name);
  return base::Format("0x%08X", tag);
}

// Tries the known entry id layouts in turn, and the first parser that accepts the bytes decides
// the wording. What is left is shown as a key if it looks like text, otherwise as hex.
std::string BinaryText(const std::string& b) {
  OneOffAddress one_off;
  int32_t display_type = 0;
  std::string dn;
  StoreObjectId sid;
  if (ParseOneOffEntryId(b, one_off))
    return "one-off " + Quote(one_off.display_name) + " <" + base::AnsiToUtf8(one_off.address_type) + ":" +
           base::AnsiToUtf8(one_off.address) + ">" + (one_off.send_rich_info ? "" : " (no rich info)");
  if (ParseDirectoryEntryId(b, display_type, dn)) return base::Format("directory entry (type %d) ", display_type) + Quote(dn);
  if (ParseStoreEntryId(b, sid)) {
    if (sid.kind == StoreObjectKind::kMessage) return "message " + sid.folder + "/" + sid.message;
    return (sid.kind == StoreObjectKind::kFolder ? "folder " : "store ") + sid.folder;
  }
  // A key is text closed by a zero byte with nothing below 0x20 before it: "SMTP:A" plus a zero
  // prints as key "SMTP:A". A zero byte in the middle makes the value hex.
  bool key_like = !b.empty() && b.back() == '\0';
  for (size_t i = 0; key_like && i + 1 < b.size(); ++i)
    key_like = static_cast<unsigned char>(b[i]) >= 0x20;
  if (key_like) return "key " + Quote(std::string_view(b).substr(0, b.size() - 1));
  return "hex " + (b.empty() ? std::string("(empty)") : base::HexEncode(b));
}

std::string ValueText(const PropValue& v) {
  switch (v.type()) {
    case PT_LONG: return std::to_string(v.l);
    case PT_BOOLEAN: return v.b() ? "TRUE" : "FALSE";
    case PT_STRING8: return Quote(v.s);
    case PT_BINARY: return BinaryText(v.s);
    case PT_SYSTIME: {
      time_t t = UnixFromFileTime(v.ft);
      std::tm tm{};
      char buf[64];
      ::gmtime_r(&t, &tm);
      std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
      return buf;
    }
    case PT_MV_STRING8: {
      std::string out = "[";
      for (size_t i = 0; i < v.mv.size(); ++i) out += (i ? ", " : "") + Quote(v.mv[i]);
      return out + "]";
    }
    default: return "(no value)";
  }
}

void DumpProps(const PropList& props, const std::string& indent, std::string& out) {
  for (const PropValue& v : props) out += indent + TagText(v.tag) + " = " + ValueText(v) + "\n";
}

// Details sit two columns deeper than their row and an embedded message four deeper than its
// parent. From DumpMessage's two blanks, attachment properties start at column 4 and the embedded
// message's at column 6.
void DumpBody(const MessageData& m, const std::string& indent, std::string& out) {
  DumpProps(m.props, indent, out);
  for (const RecipientData& r : m.recipients) {
    out += indent + "recipient " + std::to_string(r.row_id) + "\n";
    DumpProps(r.props, indent + "  ", out);
  }
  for (const AttachmentData& a : m.attachments) {
    out += indent + "attachment " + std::to_string(a.number) + "\n";
    DumpProps(a.props, indent + "  ", out);
    if (a.embedded) {
      out += indent + "  embedded message\n";
      DumpBody(*a.embedded, indent + "    ", out);
    }
  }
}

// The order of `tags` is the order of preference, and a property that is present but empty still
// wins. If the message has none of them, the first attachment holding a message is searched the
// same way; later attachments are not tried.
std::string TextOf(const MessageData& m, std::initializer_list<PropTag> tags) {
  for (PropTag t : tags)
    if (const PropValue* v = FindProp(m.props, t)) return v->s;
  for (const AttachmentData& a : m.attachments)
    if (a.embedded) return TextOf(*a.embedded, tags);
  return {};
}

}  // namespace

// Class, sender and subject may each come from an embedded message when the outer one lacks them,
// but the recipient count is the outer message's own.
std::string ListLine(std::string_view id, const MessageData& m) {
  std::string cls = TextOf(m, {PR_MESSAGE_CLASS});
  std::string from = TextOf(m, {PR_SENDER_NAME, PR_ORIGINATOR_NAME});
  std::string subject = TextOf(m, {PR_SUBJECT});
  return std::string(id) + "  " + base::AnsiToUtf8(cls) + "  from " + Quote(from) + "  " +
         std::to_string(m.recipients.size()) + (m.recipients.size() == 1 ? " recipient  " : " recipients  ") +
         Quote(subject);
}

std::string DumpMessage(std::string_view folder, std::string_view id, const MessageData& m) {
  std::string out = std::string(folder) + "/" + std::string(id) + "\n";
  DumpBody(m, "  ", out);
  return out;
}

}  // namespace qvnx::mapi
