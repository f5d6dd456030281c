/*
 * Checks the text form in which messages are stored, and the merging of new values into a property
 * list. Messages go through EncodeMessage and DecodeMessage and are compared by the recursive
 * Same; hand-written texts go straight to the decoder to show what it refuses. Embedded messages
 * are nested blocks in the same text, so both the comparison and the depth limit deal with
 * recursion.
 */
#include "platform/mapi/message_data.h"

#include <gtest/gtest.h>

#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {
namespace {

bool SameProps(const PropList& a, const PropList& b) { return a == b; }

// Compares order as well as content: properties, recipients and attachments must stand at the same
// positions. The size check comes first because the loops index b with a's positions.
bool Same(const MessageData& a, const MessageData& b) {
  if (!SameProps(a.props, b.props) || a.recipients.size() != b.recipients.size() ||
      a.attachments.size() != b.attachments.size())
    return false;
  for (size_t i = 0; i < a.recipients.size(); ++i)
    if (a.recipients[i].row_id != b.recipients[i].row_id || !SameProps(a.recipients[i].props, b.recipients[i].props))
      return false;
  for (size_t i = 0; i < a.attachments.size(); ++i) {
    const AttachmentData &x = a.attachments[i], &y = b.attachments[i];
    // Reduces both pointers to "present or not". Once they agree, testing x.embedded alone is
    // enough before both are dereferenced.
    if (x.number != y.number || !SameProps(x.props, y.props) || !!x.embedded != !!y.embedded) return false;
    if (x.embedded && !Same(*x.embedded, *y.embedded)) return false;
  }
  return true;
}

TEST(MessageFile, RoundTripsEveryTypeAndNesting) {
  MessageData inner;
  // The values hold what a line-based format could lose: a line break, a percent sign, a tab,
  // bytes outside printable ASCII, a trailing blank and an empty string.
  inner.props = {PropValue::String(PR_MESSAGE_CLASS, "IPM.NOTE"),
                 PropValue::String(PR_BODY, "line1\r\nline2 100% \x7F\xE9\t end "),
                 PropValue::String(PR_SUBJECT, "")};
  inner.recipients.push_back({0, {PropValue::String(PR_DISPLAY_NAME, "Ann"), PropValue::Long(PR_RECIPIENT_TYPE, 1)}});

  MessageData m;
  // PR_PRIORITY gets the smallest 32-bit value, written as a subtraction because 2147483648 does
  // not fit an int. The last two entries differ only in count, no strings against one empty
  // string, and must stay distinct.
  m.props = {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM"),
             PropValue::Long(PR_PRIORITY, -2147483647 - 1),
             PropValue::Bool(PR_DELETE_AFTER_SUBMIT, true),
             PropValue::Bool(PR_CONTENT_RETURN_REQUESTED, false),
             PropValue::SysTime(PR_CLIENT_SUBMIT_TIME, 133000000000000000LL),
             PropValue::Binary(PR_SENDER_ENTRYID, std::string("\0\x01\xFF", 3)),
             PropValue::Binary(PR_SENDER_SEARCH_KEY, ""),
             PropValue::MvString(PR_EMS_AB_PROXY_ADDRESSES, {"SMTP:a@b", "", "x, y,z", "100%"}),
             PropValue::MvString(PROP_TAG(PT_MV_STRING8, 0x8010), {}),
             PropValue::MvString(PROP_TAG(PT_MV_STRING8, 0x8011), {""})};
  // Row ids 3 and 7 and attachment number 4 leave gaps: the file keeps the given numbers and does
  // not renumber by position.
  m.recipients.push_back({3, {PropValue::String(PR_DISPLAY_NAME, "Pager")}});
  m.recipients.push_back({7, {}});
  AttachmentData with_message;
  with_message.number = 0;
  with_message.props = {PropValue::Long(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)};
  with_message.embedded = std::make_unique<MessageData>(inner);
  AttachmentData plain;
  plain.number = 4;
  m.attachments.push_back(with_message);
  m.attachments.push_back(plain);

  std::string text = EncodeMessage(m);
  MessageData back;
  ASSERT_TRUE(DecodeMessage(text, back)) << text;
  EXPECT_TRUE(Same(m, back)) << text;

  // CR LF line ends are read as well.
  std::string crlf;
  // Every LF gains a CR here, so the round trip also depends on the line break inside PR_BODY not
  // being written raw.
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  MessageData back2;
  ASSERT_TRUE(DecodeMessage(crlf, back2));
  EXPECT_TRUE(Same(m, back2));
}

TEST(MessageFile, PlaceholdersAreNotWritten) {
  MessageData m;
  // Four entries go in and only PR_BODY comes back: error, null and object values stand for
  // something absent or held elsewhere.
  m.props = {PropValue::Error(PR_SUBJECT), PropValue::Null(), PropValue::Object(PR_ATTACH_DATA_OBJ),
             PropValue::String(PR_BODY, "b")};
  MessageData back;
  ASSERT_TRUE(DecodeMessage(EncodeMessage(m), back));
  ASSERT_EQ(back.props.size(), 1u);
  EXPECT_EQ(back.props[0].tag, PR_BODY);
}

TEST(MessageFile, RefusesMalformedText) {
  // Blocks must close, appear where they belong and carry a number; an attachment takes one
  // embedded message. Values must fit their type: abc is an odd count of hex digits, %4 lacks its
  // second digit, and a multi-valued property must have as many strings as its leading count says.
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"wrong header", "QVNX-MAPI 2\n"},
      {"unknown keyword", "QVNX-MAPI 1\nfolder 1\n"},
      {"recipient without end", "QVNX-MAPI 1\nrecipient 0\n3001001E a\n"},
      {"stray end", "QVNX-MAPI 1\nend\n"},
      {"recipient without number", "QVNX-MAPI 1\nrecipient\nend\n"},
      {"embedded outside attachment", "QVNX-MAPI 1\nembedded\nend\n"},
      {"two embedded", "QVNX-MAPI 1\nattachment 0\nembedded\nend\nembedded\nend\nend\n"},
      {"attachment in recipient", "QVNX-MAPI 1\nrecipient 0\nattachment 0\nend\nend\n"},
      {"odd hex", "QVNX-MAPI 1\n0FFF0102 abc\n"},
      {"bad escape", "QVNX-MAPI 1\n3001001E a%4\n"},
      {"bad boolean", "QVNX-MAPI 1\n0E01000B 2\n"},
      {"long with text", "QVNX-MAPI 1\n00260003 1x\n"},
      {"mv count mismatch", "QVNX-MAPI 1\n800F101E 2 a\n"},
      {"mv zero with value", "QVNX-MAPI 1\n800F101E 0 a\n"},
      {"error value stored", "QVNX-MAPI 1\n0037000A 1\n"},
      {"short tag", "QVNX-MAPI 1\n3001001 a\n"},
  };
  for (const Case& c : cases) {
    MessageData out;
    // A failed decode must leave the caller's message alone, so out starts with one property that
    // has to survive.
    out.props.push_back(PropValue::String(PR_SUBJECT, "untouched"));
    EXPECT_FALSE(DecodeMessage(c.text, out)) << c.label;
    EXPECT_EQ(out.props.size(), 1u) << c.label;
  }
}

// A message file whose embedded messages nest `depth` deep.
std::string NestedFile(int depth) {
  std::string text = "QVNX-MAPI 1\n001a001e IPM.Note\n";
  // Each level opens two blocks and so needs two end lines; depth 2 gives four openings followed
  // by four ends.
  for (int i = 0; i < depth; ++i) text += "attachment 0\nembedded\n";
  for (int i = 0; i < depth; ++i) text += "end\nend\n";
  return text;
}

TEST(MessageFile, EmbeddedMessagesNestOnlyToTheLimit) {
  struct Case {
    int depth;
    bool read;
  } cases[] = {{kMaxEmbeddingDepth, true}, {kMaxEmbeddingDepth + 1, false}, {100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    MessageData m;
    EXPECT_EQ(DecodeMessage(NestedFile(c.depth), m), c.read);
  }
}

TEST(MessageFile, StoreValuesSkipsPlaceholdersAndComputedAndReplacesById) {
  PropList bag = {PropValue::String(PR_SUBJECT, "old"), PropValue::Long(PR_PRIORITY, 1)};
  // The error value shares its id with PR_PRIORITY and would overwrite the 1 if it were not
  // skipped. PR_ENTRYID is dropped because the last argument names it as computed. PR_SUBJECT is
  // replaced where it stands and PR_IMPORTANCE is appended, which gives the order in want.
  StoreValues(bag,
              {PropValue::Error(PR_PRIORITY), PropValue::Null(), PropValue::Binary(PR_ENTRYID, "x"),
               PropValue::String(PR_SUBJECT, "new"), PropValue::Long(PR_IMPORTANCE, 2)},
              {PR_ENTRYID});
  PropList want = {PropValue::String(PR_SUBJECT, "new"), PropValue::Long(PR_PRIORITY, 1),
                   PropValue::Long(PR_IMPORTANCE, 2)};
  EXPECT_EQ(bag, want);
}

}  // namespace
}  // namespace qvnx::mapi
