/*
 * Checks how the textual envelope description becomes a MessageData, and the exact error text when
 * it cannot. The first test sends one description through the defaults, the symbolic and numeric
 * keys and the value types, then looks at the resulting property lists. The second runs a table of
 * short faulty texts and compares the whole message, line number included.
 */
#include "platform/mapi/envelope_text.h"

#include <gtest/gtest.h>

#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {
namespace {

TEST(EnvelopeDescription, DefaultsTypedValuesAndTexts) {
  MessageData m;
  std::string error;
  // Section names match in any case and blanks around keys and values are dropped. The text holds
  // a backslash and a t, not a tab: the parser turns them into one, while the blanks inside the
  // value stay.
  ASSERT_TRUE(ParseEnvelopeDescription("[Envelope]\n"
                                       "  subject =  Caf\xC3\xA9 \\t x  \n"
                                       "PR_PRIORITY = 0x10\n"
                                       "PR_CLIENT_SUBMIT_TIME = 2024-02-29 12:30:00\n"
                                       "PR_EMS_AB_PROXY_ADDRESSES = SMTP:a@b\n"
                                       "PR_EMS_AB_PROXY_ADDRESSES = PAGE:1\n"
                                       "0x0C190102 = 00ff\n"
                                       "[recipient]\nname = R\n",
                                       m, error))
      << error;
  EXPECT_EQ(FindProp(m.props, PR_MESSAGE_CLASS)->s, "ENVELOPE.IPM");
  EXPECT_EQ(FindProp(m.props, PR_SUBJECT)->s, "Caf\xE9 \t x") << "UTF-8 in, Windows-1252 inside";
  // The description sets neither this property nor the message class; both are filled in by the
  // parser.
  EXPECT_EQ(FindProp(m.props, PR_NORMALIZED_SUBJECT)->s, "Caf\xE9 \t x");
  EXPECT_EQ(FindProp(m.props, PR_PRIORITY)->l, 16);
  // The time is read as UTC: midnight of 2024-02-29 is 1709164800, and 12:30 adds 45000 seconds.
  EXPECT_EQ(UnixFromFileTime(FindProp(m.props, PR_CLIENT_SUBMIT_TIME)->ft), 1709209800);
  // Repeating a multi-valued key appends to the list in the order of the lines.
  EXPECT_EQ(FindProp(m.props, PR_EMS_AB_PROXY_ADDRESSES)->mv, (std::vector<std::string>{"SMTP:a@b", "PAGE:1"}));
  EXPECT_EQ(FindProp(m.props, PR_SENDER_ENTRYID)->s, std::string("\x00\xff", 2));
  ASSERT_EQ(m.recipients.size(), 1u);
  EXPECT_EQ(FindProp(m.recipients[0].props, PR_RECIPIENT_TYPE)->l, MAPI_TO);
  EXPECT_EQ(FindProp(m.recipients[0].props, PR_ENTRYID), nullptr) << "no address, no entry id";
  EXPECT_TRUE(m.attachments.empty());
}

TEST(EnvelopeDescription, ErrorsNameTheLine) {
  struct Case {
    const char* label;
    const char* text;
    const char* want;
  } cases[] = {
      {"nothing", "# only a comment\n", "no [envelope] section"},
      {"key before section", "subject = x\n", "line 1: a [envelope] section must come first"},
      {"no equals", "[envelope]\nsubject x\n", "line 2: expected key = value"},
      {"unknown key", "[envelope]\ncolour = red\n", "line 2: unknown key colour"},
      {"two envelopes", "[envelope]\n[envelope]\n", "line 2: unexpected section [envelope]"},
      {"two contents", "[envelope]\n[content]\n[content]\n", "line 3: unexpected section [content]"},
      {"bad sender", "[envelope]\nsender = Ann\n", "line 2: expected Name <TYPE:address>: Ann"},
      {"sender without name", "[envelope]\nsender = <EX:/o=x>\n", "line 2: expected Name <TYPE:address>: <EX:/o=x>"},
      {"bad address", "[envelope]\n[recipient]\nname = a\naddress = nocolon\n", "line 4: expected TYPE:address: nocolon"},
      {"recipient without name", "[envelope]\n[recipient]\naddress = PAGE:1\n[content]\n",
       "line 4: a recipient needs a name"},
      {"last recipient without name", "[envelope]\n[recipient]\n", "a recipient needs a name"},
      {"bad boolean", "[envelope]\nreport = maybe\n", "line 2: not yes or no: maybe"},
      {"bad long", "[envelope]\nPR_PRIORITY = 1x\n", "line 2: not a number: 1x"},
      {"bad recipient type", "[envelope]\n[recipient]\nname = a\ntype = other\n", "line 4: not a number: other"},
      {"bad hex", "[envelope]\nPR_SENDER_ENTRYID = 0g\n", "line 2: not hexadecimal bytes: 0g"},
      {"bad time", "[envelope]\nPR_REPORT_TIME = yesterday\n", "line 2: not a time (YYYY-MM-DD HH:MM:SS): yesterday"},
      {"unsupported type", "[envelope]\n0x12340014 = 1\n", "line 2: property type 0014 is not supported"},
  };
  for (const Case& c : cases) {
    MessageData m;
    std::string error;
    EXPECT_FALSE(ParseEnvelopeDescription(c.text, m, error)) << c.label;
    EXPECT_EQ(error, c.want) << c.label;
  }
}

}  // namespace
}  // namespace qvnx::mapi
