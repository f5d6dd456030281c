/*
 * Checks the form functions without widgets, mostly through tables of cases run in a loop. Entries
 * are built from forms, split back into forms and compared as whole forms, so a field that changes
 * unexpectedly fails a case too. Other tests cover what OK refuses, which entries open a dialog,
 * the text shown in lists, and whether the dialog tables agree with the entry layouts. Forms are
 * made by With from a protocol's defaults, so these expectations also depend on the default values
 * in MakeSpecs.
 */
#include "common/access_ui/protocol_form.h"

#include <gtest/gtest.h>

#include "common/device/access_entry.h"
#include "common/device/entry_layout.h"

namespace {

using access_ui::BuildAccessEntry;
using access_ui::DefaultForm;
using access_ui::ParseAccessEntry;
using access_ui::Protocol;
using access_ui::ProtocolForm;
using access_ui::ValidateForm;

// Overrides only the listed controls, so a case names just what differs from the defaults. The id
// is not checked against the protocol: a wrong one adds an extra value to the form and makes a
// comparison fail.
ProtocolForm With(Protocol protocol, std::initializer_list<std::pair<const int, std::string>> fields) {
  ProtocolForm form = DefaultForm(protocol);
  for (const auto& [id, value] : fields) form.Set(id, value);
  return form;
}

// The name is used only in the trace, to tell which row failed.
struct BuildCase {
  const char* name;
  ProtocolForm form;
  const char* entry;
};

TEST(ProtocolFormTest, BuildsTheEntryOfEachDialog) {
  // Values not listed come from the defaults: in the first case the empty password and the 80 at
  // the end. The typed rate 4800 is not in the drop-down list and is still taken, and the SNPP
  // port "0444" comes out as 444. The second case types a count of 10 but leaves the box off, so
  // the entry gets 0.
  const BuildCase cases[] = {
      {"tap limit on", With(Protocol::kTap, {{1098, "555"}, {1140, "2400"}, {1023, "1"}, {1024, "10"}}),
       "TAP:555:2400::10:80"},
      {"tap limit off ignores the count", With(Protocol::kTap, {{1098, "555"}, {1140, "2400"}, {1024, "10"}}),
       "TAP:555:2400::0:80"},
      {"tap typed baud rate", With(Protocol::kTap, {{1098, "555"}, {1140, "4800"}, {1074, "pw"}}),
       "TAP:555:4800:pw:0:80"},
      {"snpp defaults with tls", With(Protocol::kSnpp, {{1152, "srv1"}, {1019, "1"}}), "SNPP:srv1:444:1:0:::230"},
      {"snpp all fields",
       With(Protocol::kSnpp,
            {{1152, "h"}, {1153, "0444"}, {1006, "1"}, {1015, "3"}, {1016, "u"}, {1017, "p"}, {1018, "100"}}),
       "SNPP:h:444:0:3:u:p:100"},
      {"wctp path stored encoded", With(Protocol::kWctp, {{1013, "srv1"}, {1012, "443"}, {1008, "/wctp"}}),
       "WCTP:srv1:443:wctp:0:::230"},
      {"wctp deep path", With(Protocol::kWctp, {{1013, "h"}, {1008, "/a/b"}, {1011, "1"}, {1009, "id"}, {1010, "c"}}),
       "WCTP:h:80:a(47)b:1:id:c:230"},
      {"smpp port stays text",
       With(Protocol::kSmpp, {{1006, "smsc"}, {1007, "2775"}, {1004, "u"}, {1009, "p"}, {1010, "t"}, {1012, "s"}}),
       "SMPP:smsc:2775:u:p:t:s:230"},
      {"smpp empty port", With(Protocol::kSmpp, {{1006, "smsc"}}), "SMPP:smsc::::::230"},
      {"smtp", With(Protocol::kSmtp, {{1017, "%p"}}), "SMTP:%p:230"},
      {"dtmf defaults", With(Protocol::kDtmf, {{1098, "556"}}), "DTMF:556:8:2:*"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Building expects a form that has passed the checks, so each case proves that first.
    EXPECT_FALSE(ValidateForm(c.form).has_value());
    EXPECT_EQ(BuildAccessEntry(c.form), c.entry);
  }
}

// The provider's length differs from the dialog defaults of 80 and 230 in these cases, so the
// expected form shows which source the maximum length came from.
struct ParseCase {
  const char* name;
  Protocol protocol;
  const char* entry;
  int32_t provider_max_length;
  ProtocolForm expected;
};

TEST(ProtocolFormTest, SplitsAnEntryForEditing) {
  // In the SNPP case with port "81x", the port is read as 81, the count 0 leaves the limit off
  // with 25 in its field, and the empty last field leaves the provider's 50 in place. The
  // lower-case "snpp:srv1" is split here, although EditableProtocolOf would not open a dialog for
  // it.
  const ParseCase cases[] = {
      {"tap without its own maximum length", Protocol::kTap, "TAP:555:300::0", 120,
       With(Protocol::kTap, {{1098, "555"}, {1140, "300"}, {1023, "0"}, {1024, "25"}, {1022, "120"}})},
      {"tap with a limit", Protocol::kTap, "TAP:555:2400:pw:10:80", 120,
       With(Protocol::kTap, {{1098, "555"}, {1140, "2400"}, {1074, "pw"}, {1023, "1"}, {1024, "10"}, {1022, "80"}})},
      {"protocol word of any case", Protocol::kSnpp, "snpp:srv1", 99,
       With(Protocol::kSnpp, {{1152, "srv1"}, {1018, "99"}})},
      {"snpp port read by its leading digits", Protocol::kSnpp, "SNPP:h:81x:1:0:u:p:", 50,
       With(Protocol::kSnpp, {{1152, "h"}, {1153, "81"}, {1019, "1"}, {1016, "u"}, {1017, "p"}, {1018, "50"}})},
      {"another protocol keeps the defaults", Protocol::kWctp, "SNPP:h:1:1:1:u:p:9", 70,
       With(Protocol::kWctp, {{1014, "70"}})},
      {"wctp path shown with its slashes", Protocol::kWctp, "WCTP:h:443:a(47)b:1:id:c:200", 70,
       With(Protocol::kWctp, {{1013, "h"}, {1012, "443"}, {1008, "/a/b"}, {1011, "1"}, {1009, "id"}, {1010, "c"},
                              {1014, "200"}})},
      {"wctp empty port keeps 80", Protocol::kWctp, "WCTP:h::", 70, With(Protocol::kWctp, {{1013, "h"}, {1014, "70"}})},
      {"smpp", Protocol::kSmpp, "SMPP:smsc:2775:u:p:t:s:160", 0,
       With(Protocol::kSmpp, {{1006, "smsc"}, {1007, "2775"}, {1004, "u"}, {1009, "p"}, {1010, "t"}, {1012, "s"},
                              {1037, "160"}})},
      {"smtp", Protocol::kSmtp, "SMTP:%p@x.example", 140, With(Protocol::kSmtp, {{1017, "%p@x.example"}, {1029, "140"}})},
      {"dtmf", Protocol::kDtmf, "DTMF:556:9:3:#", 0,
       With(Protocol::kDtmf, {{1098, "556"}, {1103, "9"}, {1107, "3"}, {1108, "#"}})},
      {"dtmf cut short keeps the later defaults", Protocol::kDtmf, "DTMF:556:9", 0,
       With(Protocol::kDtmf, {{1098, "556"}})},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole form, including the fields that a case does not mention.
    EXPECT_EQ(ParseAccessEntry(c.protocol, c.entry, c.provider_max_length), c.expected);
  }
}

TEST(ProtocolFormTest, BuiltEntriesSplitBackToTheSameFields) {
  // Only forms in their normal state survive the round trip. A count typed while the limit is off
  // is stored as 0 and would come back as 25, and a port with leading zeros would lose them, so
  // neither appears here.
  const ProtocolForm forms[] = {
      With(Protocol::kTap, {{1098, "555"}, {1140, "2400"}, {1074, "pw"}, {1023, "1"}, {1024, "10"}, {1022, "80"}}),
      With(Protocol::kSnpp, {{1152, "h"}, {1153, "444"}, {1019, "1"}, {1016, "u"}, {1017, "p"}, {1018, "100"}}),
      With(Protocol::kWctp, {{1013, "h"}, {1012, "8080"}, {1008, "/x/y/z"}, {1009, "id"}, {1010, "c"}}),
      With(Protocol::kSmpp, {{1006, "s"}, {1007, "2775"}, {1004, "u"}, {1009, "p"}, {1010, "t"}, {1012, "1234"}}),
      With(Protocol::kSmtp, {{1017, "%p@pager.example"}, {1029, "120"}}),
      With(Protocol::kDtmf, {{1098, "556"}, {1103, "9"}, {1107, "3"}, {1108, "#"}}),
  };
  for (const ProtocolForm& form : forms) {
    std::string entry = BuildAccessEntry(form);
    SCOPED_TRACE(entry);
    // The provider's length of 1 matches none of the forms, so the test fails if a maximum length
    // is taken from the provider and not from the entry.
    EXPECT_EQ(ParseAccessEntry(form.protocol, entry, 1), form);
  }
}

// The field is the control id that the error must name, since the dialog sends the user back to
// it.
struct InvalidCase {
  const char* name;
  ProtocolForm form;
  int field;
};

TEST(ProtocolFormTest, RefusesWhatWouldBreakTheEntry) {
  // Each form has a single bad value among valid defaults, so the first error found must be the
  // one meant. The limits are tested one step outside: 2147483648 for a number, 0 and 65536 for a
  // port. The count "1a" is refused although its limit box is off.
  const InvalidCase cases[] = {
      {"empty maximum length", With(Protocol::kTap, {{1022, ""}}), 1022},
      {"letters in a number", With(Protocol::kTap, {{1024, "1a"}}), 1024},
      {"number too large", With(Protocol::kSmtp, {{1029, "2147483648"}}), 1029},
      {"port zero", With(Protocol::kSnpp, {{1153, "0"}}), 1153},
      {"port too large", With(Protocol::kWctp, {{1012, "65536"}}), 1012},
      {"smpp port with letters", With(Protocol::kSmpp, {{1007, "27x"}}), 1007},
      {"colon in a host", With(Protocol::kSnpp, {{1152, "h:1"}}), 1152},
      {"semicolon in a password", With(Protocol::kTap, {{1074, "a;b"}}), 1074},
      {"slash in a security code", With(Protocol::kWctp, {{1010, "a/b"}}), 1010},
      {"colon in a wctp path", With(Protocol::kWctp, {{1008, "/a:b"}}), 1008},
      {"slash in a dtmf separator", With(Protocol::kDtmf, {{1108, "/"}}), 1108},
      {"slash in an smtp template", With(Protocol::kSmtp, {{1017, "%p/x"}}), 1017},
      // SMPP's bind values: user name 15, password 8, system type 12 characters (each of "TX~RX").
      {"smpp user name too long", With(Protocol::kSmpp, {{1004, "0123456789abcdef"}}), 1004},
      {"smpp password too long", With(Protocol::kSmpp, {{1009, "123456789"}}), 1009},
      {"smpp receiver password too long", With(Protocol::kSmpp, {{1009, "tx~123456789"}}), 1009},
      {"smpp system type too long", With(Protocol::kSmpp, {{1010, "0123456789abc"}}), 1010},
      {"smpp source address too long", With(Protocol::kSmpp, {{1012, "012345678901234567890~1~1"}}), 1012},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = ValidateForm(c.form);
    // An ASSERT and not an EXPECT, because the next lines read the error and must not run when
    // there is none.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->id, c.field);
    EXPECT_FALSE(error->message.empty());
  }
  // The counterparts that must pass, beginning with an ordinary SMPP port.
  EXPECT_FALSE(ValidateForm(With(Protocol::kSmpp, {{1007, "2775"}})).has_value());
  EXPECT_EQ(ValidateForm(With(Protocol::kSmpp, {{1009, "123456789"}}))->message,
            "The Password cannot be longer than 8 characters.");
  // Values exactly at the limits: 15 characters for the user name, 8 in each half of the password,
  // 12 for the system type and 20 in the first part of the source address. The password has 17
  // characters in all and passes, because each part is measured alone.
  EXPECT_FALSE(ValidateForm(With(Protocol::kSmpp, {{1004, "0123456789abcde"}, {1009, "12345678~12345678"},
                                                   {1010, "0123456789ab"}, {1012, "01234567890123456789~1~1"}}))
                   .has_value());
  // Control 1017 is the password in the SNPP dialog, and the same id is the address template in
  // the SMTP one.
  EXPECT_FALSE(ValidateForm(With(Protocol::kSnpp, {{1017, "0123456789abcdef"}})).has_value()) << "no SNPP limit";
  // Leading zeros are allowed in a number; with the limit on, it would be written as 7.
  EXPECT_FALSE(ValidateForm(With(Protocol::kTap, {{1024, "007"}})).has_value());
}

TEST(ProtocolFormTest, SelectionAndEditableEntries) {
  // A numeric provider starts on DTMF and keeps it available, while an alphanumeric one starts on
  // TAP without it.
  EXPECT_EQ(access_ui::OpenProtocolSelection(0).initial, Protocol::kDtmf);
  EXPECT_TRUE(access_ui::OpenProtocolSelection(0).dtmf_available);
  EXPECT_EQ(access_ui::OpenProtocolSelection(1).initial, Protocol::kTap);
  EXPECT_FALSE(access_ui::OpenProtocolSelection(1).dtmf_available);

  EXPECT_EQ(access_ui::EditableProtocolOf("SNPP:h"), Protocol::kSnpp);
  EXPECT_EQ(access_ui::EditableProtocolOf("DTMF:5"), Protocol::kDtmf);
  // Six characters is the shortest text that is accepted.
  EXPECT_EQ(access_ui::EditableProtocolOf("TAP:55"), Protocol::kTap);
  EXPECT_FALSE(access_ui::EditableProtocolOf("SNPP:").has_value());   // 5 characters
  EXPECT_FALSE(access_ui::EditableProtocolOf("snpp:h").has_value());  // case-sensitive here
  // A bare phone number has no protocol word, so no dialog opens for it. LoadProviderAccessList
  // gives such older lists a word before they can be edited.
  EXPECT_FALSE(access_ui::EditableProtocolOf("5551234").has_value());
}

// Each dialog edits every field of its protocol's entry exactly once, and hides the field the masking
// empties.
TEST(ProtocolFormTest, DialogsEditTheFieldsOfTheirEntry) {
  for (const device::EntryLayout& layout : device::EntryLayouts()) {
    SCOPED_TRACE(layout.word);
    // One slot more than there are fields, because entry fields count from 1. Slot 0 collects the
    // controls that edit no entry field, such as the limit check box.
    std::vector<int> edited(layout.fields.size() + 1, 0);
    // Stays 0 for a dialog without a password or security code, and the layout must then say 0 as
    // well.
    size_t secret = 0;
    for (const access_ui::FieldSpec& field : access_ui::SpecOf(layout.protocol).fields) {
      // Stops the test before a field number too large for the vector is used as an index below.
      ASSERT_LE(field.entry_field, layout.fields.size());
      ++edited[field.entry_field];
      if (field.kind == access_ui::FieldKind::kSecret) secret = field.entry_field;
    }
    // Starts at 1 to leave out slot 0. A count of 0 means a field the user cannot edit, and 2
    // means two controls that would overwrite each other in BuildAccessEntry.
    for (size_t i = 1; i < edited.size(); ++i) EXPECT_EQ(edited[i], 1) << layout.Field(i).name;
    EXPECT_EQ(secret, layout.secret);
  }
}

TEST(ProtocolFormTest, DisplayHidesTheSecret) {
  // The secret sits at a different place in each protocol. Its colons stay, so the fields after it
  // keep their positions.
  EXPECT_EQ(access_ui::DisplayAccessEntry("TAP:555:300:secret:0:80"), "TAP:555:300::0:80");
  EXPECT_EQ(access_ui::DisplayAccessEntry("SNPP:h:444:0:0:u:secret:230"), "SNPP:h:444:0:0:u::230");
  EXPECT_EQ(access_ui::DisplayAccessEntry("WCTP:h:80:p:0:id:code:230"), "WCTP:h:80:p:0:id::230");
  EXPECT_EQ(access_ui::DisplayAccessEntry("WCTP:w2.example:80:x(47)y:0:id:code:230"),
            "WCTP:w2.example:80:x/y:0:id::230");  // the path as typed
  // The client files take the same form of each entry; the rest of a list stays as it is.
  struct {
    // The list as stored, with slashes in a WCTP path encoded.
    const char* list;
    // The same list with only the WCTP paths decoded.
    const char* typed;
  } const lists[] = {
      {"WCTP:h:80:a(47)b(47)c", "WCTP:h:80:a/b/c"},
      {"TAP:5(47)5:1200::0:80;WCTP:h:80:x(47)y:1:u:p(47)w:0;;", "TAP:5(47)5:1200::0:80;WCTP:h:80:x/y:1:u:p(47)w:0;;"},
      {"WCTP:h", "WCTP:h"},
      {"", ""},
  };
  // In the second list the encoded slash in the TAP number and the one in the WCTP password both
  // stay; only the path x(47)y changes. The empty pieces at the end are kept too.
  for (const auto& c : lists) EXPECT_EQ(device::AccessListAsTyped(c.list), c.typed) << c.list;
  EXPECT_EQ(access_ui::DisplayAccessEntry("SMPP:h:1:u:secret:t:s:230"), "SMPP:h:1:u::t:s:230");
  // A DTMF entry has no secret, so it is shown unchanged.
  EXPECT_EQ(access_ui::DisplayAccessEntry("DTMF:556:8:2:*"), "DTMF:556:8:2:*");
}

}  // namespace
