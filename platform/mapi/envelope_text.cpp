/*
 * Turns an envelope description into a MessageData in one pass over its lines. The current section
 * decides which handler takes a key, and the property tag's type decides how its value is read. A
 * recipient is gathered on the side and joins its message when the next section header or the end
 * of the text closes it. After the last line the defaults are filled in and the content message is
 * embedded in the envelope. The caller's message is assigned only after all of this has succeeded.
 */
#include "platform/mapi/envelope_text.h"

#include <ctime>

#include "platform/base/cp1252.h"
#include "platform/base/strings.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

// An empty type marks an address that has not been given; SplitTypeAddress succeeds only with a
// non-empty one.
struct Address {
  std::string name, type, address;
};

// Works left to right and consumes two characters per escape, so an escaped backslash followed by
// n stays a backslash and an n. An unknown escape loses its backslash, and a single backslash at
// the very end is kept.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    char c = s[++i];
    out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
  }
  return out;
}

bool SplitTypeAddress(std::string_view s, Address& a) {
  // The first colon splits, so the address itself may contain more of them. The type is trimmed
  // but the address is taken as it stands.
  size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == s.size()) return false;
  a.type.assign(base::Trim(s.substr(0, colon)));
  a.address.assign(s.substr(colon + 1));
  return !a.type.empty();
}

// "Name <TYPE:address>"
bool ParseNamedAddress(std::string_view s, Address& a) {
  // The last '<' opens the address, so a name may contain one: "A <b> <SMTP:x@y>" has the name "A
  // <b>".
  size_t open = s.rfind('<');
  if (open == std::string_view::npos || s.empty() || s.back() != '>') return false;
  a.name.assign(base::Trim(s.substr(0, open)));
  // The length leaves out both brackets: in "Al <SMTP:a@b>" the size is 13 and open is 3, so 8
  // characters from position 4 are taken.
  return SplitTypeAddress(s.substr(open + 1, s.size() - open - 2), a) && !a.name.empty();
}

EntryId EntryIdFor(const Address& a) {
  // The directory is not asked what the address names; the display type is DT_MAILUSER for any EX
  // address.
  if (base::EqualsNoCase(a.type, "EX")) return MakeDirectoryEntryId(DT_MAILUSER, a.address);
  return MakeOneOffEntryId({a.name, a.type, a.address, true});
}

bool ParseTime(std::string_view s, int64_t& ft) {
  std::tm tm{};
  std::string text(s);
  if (::strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm) == nullptr) return false;
  // timegm takes the fields as UTC, so the result does not depend on the machine's time zone.
  ft = FileTimeFromUnix(::timegm(&tm));
  return true;
}

bool ParseTag(std::string_view key, PropTag& tag) {
  if (auto named = PropTagByName(key)) {
    tag = *named;
    return true;
  }
  size_t used = 0;
  // A numeric tag is "0x" and eight digits, 10 characters, as in 0x66620003. The comparison of
  // used with the size then refuses a key whose digits stop early.
  if (key.size() != 10 || !base::StartsWithNoCase(key, "0x")) return false;
  tag = base::StrToUL32(key, 16, &used);
  return used == key.size();
}

// Adds a "PR_NAME = value" line to `props`; false with `error` set when it cannot be read.
bool AddTypedValue(PropList& props, PropTag tag, const std::string& value, std::string& error) {
  // The error text doubles as the failure flag below, so the caller must pass it in empty.
  PropValue v;
  size_t used = 0;
  switch (PROP_TYPE(tag)) {
    case PT_LONG:
      v = PropValue::Long(tag, base::StrToL32(value, 0, &used));
      // The whole value must be consumed: "12abc" stops after 2 of its 5 characters and is
      // refused.
      if (used != value.size() || value.empty()) error = "not a number: " + value;
      break;
    case PT_BOOLEAN:
      if (base::EqualsNoCase(value, "yes") || base::EqualsNoCase(value, "true") || value == "1") v = PropValue::Bool(tag, true);
      else if (base::EqualsNoCase(value, "no") || base::EqualsNoCase(value, "false") || value == "0") v = PropValue::Bool(tag, false);
      else error = "not yes or no: " + value;
      break;
    case PT_STRING8:
      v = PropValue::String(tag, value);
      break;
    case PT_BINARY:
      v = PropValue::Binary(tag, {});
      if (!base::HexDecode(value, v.s)) error = "not hexadecimal bytes: " + value;
      break;
    case PT_SYSTIME:
      v = PropValue::SysTime(tag, 0);
      if (!ParseTime(value, v.ft)) error = "not a time (YYYY-MM-DD HH:MM:SS): " + value;
      break;
    case PT_MV_STRING8: {
      // The first line for a tag makes a list of one value. Later lines append to that list and
      // return before SetProp is reached.
      PropValue* have = FindProp(props, tag);
      if (have != nullptr) {
        have->mv.push_back(value);
        return true;
      }
      v = PropValue::MvString(tag, {value});
      break;
    }
    default:
      error = base::Format("property type %04X is not supported", PROP_TYPE(tag));
  }
  if (!error.empty()) return false;
  SetProp(props, std::move(v));
  return true;
}

// PR_NULL for type or key means that the address has no such property and it is left out, as with
// the originator's search key.
void SetAddressProps(PropList& p, const Address& a, PropTag name, PropTag type, PropTag addr, PropTag key,
                     PropTag id) {
  SetProp(p, PropValue::String(name, a.name));
  if (type != PR_NULL) SetProp(p, PropValue::String(type, a.type));
  SetProp(p, PropValue::String(addr, a.address));
  if (key != PR_NULL) SetProp(p, PropValue::Binary(key, MakeSearchKey(a.type, a.address)));
  SetProp(p, PropValue::Binary(id, EntryIdFor(a)));
}

// Reads one description and is then spent, because its messages are moved out at the end. current_
// may point at envelope_ inside the object, so a reader must not be moved while it is working.
class DescriptionReader {
 public:
  bool Run(std::string_view text, MessageData& out, std::string& error) {
    int number = 0;
    for (const std::string& raw : base::Split(text, '\n')) {
      // Blank and comment lines are counted too, so the number in an error matches the line in the
      // text.
      ++number;
      std::string line(base::Trim(raw));
      if (line.empty() || line[0] == '#') continue;
      std::string why;
      // Conversion comes before parsing, so keys and values are handled, and stored, as ANSI text.
      // Each line starts with an empty `why`, which AddTypedValue relies on.
      if (!Line(base::Utf8ToAnsi(line), why)) {
        error = base::Format("line %d: %s", number, why.c_str());
        return false;
      }
    }
    std::string why;
    // The last recipient has no header after it to close it, so that is done here. Errors found at
    // this stage carry no line number.
    if (!FinishRecipient(why) || !Finish(why)) {
      error = why;
      return false;
    }
    out = std::move(envelope_);
    return true;
  }

 private:
  enum class Section { kNone, kEnvelope, kContent, kRecipient };

  bool Line(const std::string& line, std::string& why) {
    if (line.front() == '[') return StartSection(line, why);
    // The first '=' splits, so values may contain more, as a legacy DN does: "address = EX:/o=Org"
    // keeps "/o=Org" whole.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return (why = "expected key = value"), false;
    std::string key(base::Trim(std::string_view(line).substr(0, eq)));
    // Trimming comes before unescaping, so a line break or tab written as an escape at either end
    // of the value survives.
    std::string value = Unescape(base::Trim(std::string_view(line).substr(eq + 1)));
    switch (section_) {
      case Section::kNone:
        return (why = "a [envelope] section must come first"), false;
      case Section::kRecipient:
        return RecipientKey(key, value, why);
      default:
        return MessageKey(key, value, why);
    }
  }

  bool StartSection(const std::string& line, std::string& why) {
    // Must run before the tests below: it stores an open recipient and sets section_ back to the
    // message that owns it.
    if (!FinishRecipient(why)) return false;
    std::string name = base::ToLower(line);
    // The envelope is accepted once and first, the content once and after it. There is no way back
    // to the envelope, so recipients that follow [content] belong to the content.
    if (name == "[envelope]" && section_ == Section::kNone) {
      section_ = Section::kEnvelope;
      current_ = &envelope_;
    } else if (name == "[content]" && section_ != Section::kNone && !content_) {
      content_ = std::make_unique<MessageData>();
      section_ = Section::kContent;
      current_ = content_.get();
    } else if (name == "[recipient]" && section_ != Section::kNone) {
      section_ = Section::kRecipient;
      recipient_ = RecipientData{};
      // The row is appended only when it is finished, so the present count is its index: with two
      // recipients stored, the third gets row 2.
      recipient_.row_id = static_cast<int32_t>(current_->recipients.size());
      recipient_address_ = Address{};
    } else {
      why = "unexpected section " + line;
      return false;
    }
    return true;
  }

  bool MessageKey(const std::string& key, const std::string& value, std::string& why) {
    PropList& p = current_->props;
    Address a;
    if (base::EqualsNoCase(key, "class")) {
      SetProp(p, PropValue::String(PR_MESSAGE_CLASS, value));
    } else if (base::EqualsNoCase(key, "subject")) {
      SetProp(p, PropValue::String(PR_SUBJECT, value));
    } else if (base::EqualsNoCase(key, "body")) {
      SetProp(p, PropValue::String(PR_BODY, value));
    } else if (base::EqualsNoCase(key, "report")) {
      return AddTypedValue(p, PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, value, why);
    } else if (base::EqualsNoCase(key, "sender") || base::EqualsNoCase(key, "originator")) {
      if (!ParseNamedAddress(value, a)) return (why = "expected Name <TYPE:address>: " + value), false;
      if (base::EqualsNoCase(key, "originator")) {
        SetAddressProps(p, a, PR_ORIGINATOR_NAME, PR_ORIGINATOR_ADDRTYPE, PR_ORIGINATOR_ADDR, PR_NULL,
                        PR_ORIGINATOR_ENTRYID);
      } else {
        SetAddressProps(p, a, PR_SENDER_NAME, PR_SENDER_ADDRTYPE, PR_SENDER_EMAIL_ADDRESS, PR_SENDER_SEARCH_KEY,
                        PR_SENDER_ENTRYID);
        SetAddressProps(p, a, PR_SENT_REPRESENTING_NAME, PR_SENT_REPRESENTING_ADDRTYPE,
                        PR_SENT_REPRESENTING_EMAIL_ADDRESS, PR_SENT_REPRESENTING_SEARCH_KEY,
                        PR_SENT_REPRESENTING_ENTRYID);
      }
    } else {
      return GenericKey(p, key, value, why);
    }
    return true;
  }

  bool RecipientKey(const std::string& key, const std::string& value, std::string& why) {
    PropList& p = recipient_.props;
    if (base::EqualsNoCase(key, "name")) {
      SetProp(p, PropValue::String(PR_DISPLAY_NAME, value));
    } else if (base::EqualsNoCase(key, "address")) {
      // The address is only remembered here, because the entry id also needs the name, which may
      // stand on a later line. FinishRecipient derives the properties from both.
      if (!SplitTypeAddress(value, recipient_address_)) return (why = "expected TYPE:address: " + value), false;
    } else if (base::EqualsNoCase(key, "type")) {
      int32_t t = base::EqualsNoCase(value, "to") ? MAPI_TO : base::EqualsNoCase(value, "cc") ? MAPI_CC
                  : base::EqualsNoCase(value, "bcc") ? MAPI_BCC : -1;
      // -1 means none of the three words matched, so the value is read as a number instead.
      if (t < 0) return AddTypedValue(p, PR_RECIPIENT_TYPE, value, why);
      SetProp(p, PropValue::Long(PR_RECIPIENT_TYPE, t));
    } else {
      return GenericKey(p, key, value, why);
    }
    return true;
  }

  static bool GenericKey(PropList& p, const std::string& key, const std::string& value, std::string& why) {
    PropTag tag = 0;
    if (!ParseTag(key, tag)) return (why = "unknown key " + key), false;
    return AddTypedValue(p, tag, value, why);
  }

  // Does nothing outside a recipient section, so it can be called at every header and at the end
  // of the text.
  bool FinishRecipient(std::string& why) {
    if (section_ != Section::kRecipient) return true;
    PropList& p = recipient_.props;
    const PropValue* name = FindProp(p, PR_DISPLAY_NAME);
    if (name == nullptr) return (why = "a recipient needs a name"), false;
    if (!recipient_address_.type.empty()) {
      // The name is copied before properties are added, since growth of the list may invalidate
      // the pointer.
      recipient_address_.name = name->s;
      SetProp(p, PropValue::String(PR_ADDRTYPE, recipient_address_.type));
      SetProp(p, PropValue::String(PR_EMAIL_ADDRESS, recipient_address_.address));
      SetProp(p, PropValue::Binary(PR_SEARCH_KEY, MakeSearchKey(recipient_address_.type, recipient_address_.address)));
      // An entry id given explicitly in the section is kept; the one derived from the address only
      // fills the gap.
      if (FindProp(p, PR_ENTRYID) == nullptr) p.push_back(PropValue::Binary(PR_ENTRYID, EntryIdFor(recipient_address_)));
    }
    if (FindProp(p, PR_RECIPIENT_TYPE) == nullptr) p.push_back(PropValue::Long(PR_RECIPIENT_TYPE, MAPI_TO));
    current_->recipients.push_back(std::move(recipient_));
    // Leaving the recipient state keeps the same row from being added twice. Which message owned
    // the row is told by current_.
    section_ = current_ == &envelope_ ? Section::kEnvelope : Section::kContent;
    return true;
  }

  static void Defaults(MessageData& m, const char* message_class) {
    // The class goes to the front of the list. This may move the elements, so the subject is
    // looked up only afterwards.
    if (FindProp(m.props, PR_MESSAGE_CLASS) == nullptr) m.props.insert(m.props.begin(), PropValue::String(PR_MESSAGE_CLASS, message_class));
    const PropValue* subject = FindProp(m.props, PR_SUBJECT);
    if (subject != nullptr && FindProp(m.props, PR_NORMALIZED_SUBJECT) == nullptr)
      m.props.push_back(PropValue::String(PR_NORMALIZED_SUBJECT, subject->s));
  }

  bool Finish(std::string& why) {
    if (section_ == Section::kNone) return (why = "no [envelope] section"), false;
    Defaults(envelope_, "ENVELOPE.IPM");
    if (content_) {
      Defaults(*content_, "IPM.NOTE");
      AttachmentData a;
      a.number = 0;
      a.props.push_back(PropValue::Long(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG));
      a.embedded = std::move(content_);
      // Inserted in front so that the embedded message comes first, in line with its number 0.
      envelope_.attachments.insert(envelope_.attachments.begin(), std::move(a));
    }
    return true;
  }

  Section section_ = Section::kNone;
  MessageData envelope_;
  std::unique_ptr<MessageData> content_;
  // The message that keys and recipients go to. It is null until [envelope] is read; Line and
  // StartSection refuse keys and recipients before that.
  MessageData* current_ = nullptr;
  RecipientData recipient_;
  Address recipient_address_;
};

}  // namespace

bool ParseEnvelopeDescription(std::string_view text, MessageData& out, std::string& error) {
  return DescriptionReader().Run(text, out, error);
}

}  // namespace qvnx::mapi
