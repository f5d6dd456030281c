/*
 * Runs envelopes and hand-made contents through a MessageList and checks the MessageRecord that
 * comes out: page text, numeric text, skip length, sender fields, reply choices and recipients.
 * Most tests load the DN list from an envelope first and then add a message, because recipients
 * take their directory names from that list by position. Two tests call BuildMessage directly with
 * an EnvelopeContent, to reach rows an envelope text does not easily give. The fixture fixes the
 * time zone and the clock, and its one list is shared by the steps of a test. The last test needs
 * no message and reads hour masks straight from address strings.
 */
#include "QVNXGateway/flow/message_list.h"

#include <gtest/gtest.h>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/flow/envelope_reader.h"
#include "QVNXGateway/flow/tests/envelope_support.h"
#include "QVNXGateway/flow/tests/flow_test_support.h"
#include "platform/eventlog/eventlog.h"
#include "platform/mapi/prop_tags.h"
#include "platform/sync/clock.h"

namespace {

using flow_test::MakeEnvelope;

// The property 0x66620003 = 2 on the second recipient is its group number. It counts from 1
// through the recipient names of the content section, so with "Group A" and "Group B" there it
// selects "Group B". The first recipient has no such number and gets an empty group name.
constexpr const char* kTwoRecipients = R"(
[envelope]
[recipient]
name = Pager One
address = PAGE:A/SNPP:paging.example.com:444:::user:secret:80/555~7///0/0/0/ffffff/ffffff
[recipient]
name = Pager Two
address = PAGE:N/5551234/99/////0/ffffff/ffffff
0x66620003 = 2
)";

// An envelope with the given content section (may be empty: no attachment).
std::shared_ptr<qvnx::mapi::Message> Envelope(const std::string& content) {
  return MakeEnvelope(std::string(kTwoRecipients) + content);
}

class MessageListTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, whatever this list says: tz_ is in force
  // before LocalTime works out the clock's start, and scoped_ and list_ come after the clock they
  // depend on. Moving tz_ below clock_ would make the start time depend on the machine's zone.
  MessageListTest() : clock_(flow_test::LocalTime(2024, 3, 5, 14, 7, 9)) {}
  MessageRecord* AddFromEnvelope(const std::shared_ptr<qvnx::mapi::Message>& envelope) {
    // The DN list and the message come from the same envelope here, so row n of one belongs to row
    // n of the other.
    EXPECT_EQ(list_.SetDNList(*envelope), 0);
    return list_.AddMessage(envelope, "entry-id", "ENVELOPE.IPM");
  }

  flow_test::ScopedTimeZone tz_{"UTC0"};
  qvnx::sync::FakeClock clock_;
  qvnx::sync::ScopedClock scoped_{&clock_};
  MessageList list_{nullptr, nullptr};
};

// No SetFormatOptions call is made, so this pins the list's built-in format. NumericText shows
// that the body is searched for digits before the subject: the 5 of "Hi 5" does not appear in it.
TEST_F(MessageListTest, DefaultFormatBuildsTextNumericTextAndSkipLength) {
  MessageRecord* m = AddFromEnvelope(Envelope(R"(
[content]
sender = Ann <EX:/o=Org/cn=ann>
subject = Hi 5
body = Call 555-1212
report = yes
[recipient]
name = Group A
[recipient]
name = Group B
)"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text, "From Ann Sub:Hi 5 Msg:Call 555-1212");
  EXPECT_EQ(m->NumericText, "5551212");
  // The part before the body: "From Ann Sub:Hi 5 Msg:".
  EXPECT_EQ(m->SkipLength, 22);
  EXPECT_EQ(m->From, "Ann");
  EXPECT_EQ(m->SenderName, "Ann");
  EXPECT_EQ(m->Subject, "Hi 5");
  EXPECT_EQ(m->Body, "Call 555-1212");
  EXPECT_EQ(m->SenderAddress, "[EX:/o=Org/cn=ann]");
  EXPECT_EQ(m->ReportRequested, 1);
  EXPECT_EQ(m->EntryId, "entry-id");
  EXPECT_EQ(m->MessageClass, "ENVELOPE.IPM");
  ASSERT_EQ(m->Recipients.size(), 2u);
  const RecipientRecord& one = *m->Recipients[0];
  EXPECT_EQ(one.Index, 0);
  EXPECT_EQ(one.DisplayName, "Pager One");
  EXPECT_EQ(one.DirectoryName, one.DeviceAddress);  // the DN list of the same envelope
  EXPECT_EQ(one.AccessEntry, "N/A");
  EXPECT_EQ(one.PageCount, -1);
  EXPECT_EQ(one.Status.load(), kPagePending);
  EXPECT_EQ(one.GroupName, "");
  EXPECT_EQ(m->Recipients[1]->GroupName, "Group B");
  EXPECT_EQ(list_.GetMessageCount(), 1u);
}

TEST_F(MessageListTest, EnvelopeCases) {
  // The label names the row in a failure. Text is written before accent folding, while body is
  // compared exactly as given. "body =" and a missing body line are different cases: the first
  // gives an empty body and the NO MESSAGE CONTENT text, the second keeps the formatted text with
  // nothing after "Msg:".
  struct Row {
    const char* label;
    std::string content;
    std::string format;
    std::string separator;
    std::string text;
    std::string numeric;
    int32_t skip;
    std::string body;
    const char* subject = nullptr;  // checked when given
  } rows[] = {
      {"QVTOEX sends the body alone", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = QVTOEX\nbody = Call 555-1212\n",
       "From %f Sub:%s Msg:%m", "", "Call 555-1212", "5551212", 0, "Call 555-1212"},
      {"digits from the subject", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = Room 12\nbody = no digits\n",
       "%m", "", "no digits", "12", 0, "no digits"},
      {"no digits anywhere", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = Hi\nbody = hello\n", "%m", "",
       "hello", "01234567", 0, "hello"},
      {"empty text", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = QVTOEX\nbody =\n", "%m", "",
       "NO MESSAGE CONTENT", "01234567", 0, ""},
      {"case B: no body", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = Hi 7\n", "From %f Sub:%s Msg:%m", "",
       "From Ann Sub:Hi 7 Msg:", "7", 22, ""},
      {"case B ignores QVTOEX", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = QVTOEX\n", "%s:%m", "",
       "QVTOEX:", "01234567", 7, ""},
      {"case C: no sender", "[content]\nsubject = Hi\nbody = b\n", "From %f Sub:%s Msg:%m", "",
       "NO MESSAGE CONTENT", "01234567", 0, "", "Hi"},
      {"no attachment: texts stay empty", "", "From %f Sub:%s Msg:%m", "", "", "", 0, ""},
      {"forwarding cut", "[content]\nsender = Ann <SMTP:ann@x>\nsubject = Fw\nbody = x Auto forwarded by a Rule\\r\\nHello\n",
       "%m", "", "Hello", "01234567", 0, "Hello"},
      {"signature cut keeps the skip length", "[content]\nsender = Bob <SMTP:b@x>\nsubject = S\nbody = Hello--Bob\n",
       "Msg:%m", "--", "Msg:Hello", "01234567", 4, "Hello--Bob"},
      {"signature at the start", "[content]\nsender = Bob <SMTP:b@x>\nsubject = S\nbody = --Bob\n", "%m", "--",
       "NO MESSAGE CONTENT", "01234567", 0, "--Bob"},
      {"accents folded, control bytes dropped",
       "[content]\nsender = Ren\xC3\xA9 <SMTP:r@x>\nsubject = \xC3\xA7" "a\nbody = caf\xC3\xA9\x7F\n", "%f %s\x0E %m", "",
       "Rene \xE7" "a caf\xE9\x7F", "01234567", 8, "caf\xE9\x7F"},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.label);
    // The list outlives the row, so format and separator are set anew each time; otherwise the
    // "--" of a signature row would also cut the texts of the rows after it.
    list_.SetFormatOptions(r.format, r.separator, 1, 0);
    MessageRecord* m = AddFromEnvelope(Envelope(r.content));
    ASSERT_NE(m, nullptr);
    std::string folded = r.text;
    // The last row expects "caf\xE9" in the body but a plain e in the text, so the expected text
    // is folded here too. Its skip length is 8: "Rene " is 5, the two bytes of the subject make 7,
    // the 0x0E of the format is dropped, and the blank before %m makes 8.
    MessageList::FoldAccents(folded);
    EXPECT_EQ(m->Text, folded);
    EXPECT_EQ(m->NumericText, r.numeric);
    EXPECT_EQ(m->SkipLength, r.skip);
    EXPECT_EQ(m->Body, r.body);
    // Without a sender the body is discarded and the text becomes NO MESSAGE CONTENT, yet the
    // subject is still stored; only that row sets this field.
    if (r.subject != nullptr) {
      EXPECT_EQ(m->Subject, r.subject);
    }
    // Recipients come from the envelope section, so even a row with no content section must yield
    // both.
    EXPECT_EQ(m->Recipients.size(), 2u);
  }
}

// The QVTOEX subject makes the text the body alone, which leaves just the reply tag to be cut.
// Choices are not trimmed: " Maybe" keeps its leading blank.
TEST_F(MessageListTest, ReplyTagsOfTheText) {
  MessageRecord* m = AddFromEnvelope(Envelope(
      "[content]\nsender = Ann <SMTP:ann@x>\nsubject = QVTOEX\nbody = Meet? [Reply:Yes,No, Maybe]\n"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text, "Meet? ");
  EXPECT_EQ(m->ReplyChoices, (std::vector<std::string>{"Yes", "No", " Maybe"}));
}

TEST_F(MessageListTest, RecipientsWalkTheDnListRowByRow) {
  // The DN list comes from another envelope with one row: the second recipient has no directory name.
  auto other = MakeEnvelope("[envelope]\n[recipient]\nname = X\naddress = EX:/o=Org/cn=first\n");
  // The stored directory name loses the "EX:" type prefix, as the first expectation below shows.
  ASSERT_EQ(list_.SetDNList(*other), 0);
  MessageRecord* m = list_.AddMessage(Envelope("[content]\nsender = A <SMTP:a@x>\nsubject = s\nbody = b\n"), "", "");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Recipients.size(), 2u);
  EXPECT_EQ(m->Recipients[0]->DirectoryName, "/o=Org/cn=first");
  EXPECT_EQ(m->Recipients[1]->DirectoryName, "");
}

// Index is the row's place in the envelope, not its place in Recipients: row 0 has no address and
// is skipped, so the three recipients carry 1, 2 and 3. A row without a name shows its address
// instead.
TEST_F(MessageListTest, RowsWithoutAddressOrNameAndGroupNumbers) {
  EnvelopeContent content;
  content.Opened = true;
  content.TextCase = EnvelopeTextCase::kFull;
  content.SenderName = "Ann";
  content.Subject = "s";
  content.Body = "b";
  content.Names = {"Sales", "Pager C", "Unknown"};
  content.Rows = {
      {std::nullopt, std::string("No Address"), 1},     // no recipient, but its DN entry is used up
      {std::string("A/x/y/z/"), std::string("Pager B"), 1},
      {std::string("A/x/y/z/"), std::string("Pager C"), 2},  // the group name equals the display name
      {std::string("A/q/y/z/"), std::nullopt, 4},             // group number beyond the names
  };
  MessageRecord m;
  list_.BuildMessage(m, content);
  ASSERT_EQ(m.Recipients.size(), 3u);
  EXPECT_EQ(m.Recipients[0]->Index, 1);
  EXPECT_EQ(m.Recipients[0]->GroupName, "Sales");
  EXPECT_EQ(m.Recipients[1]->Index, 2);
  EXPECT_EQ(m.Recipients[1]->GroupName, "");
  EXPECT_EQ(m.Recipients[2]->Index, 3);
  EXPECT_EQ(m.Recipients[2]->DisplayName, "A/q/y/z/");
  EXPECT_EQ(m.Recipients[2]->GroupName, "");
}

// One-off recipients are named by their address, in whatever spelling the sender typed it: the trace of
// each recipient shows no secret of its name.
TEST_F(MessageListTest, ExpandedRecipientsAreTracedWithTheirNamesMasked) {
  qvnx::eventlog::MemoryEventSink events;
  // The trace lines exist only while this bit is set, and the sink must already be in place to
  // collect them.
  SetDebugMask(kTraceMessageList);
  EnvelopeContent content;
  content.Opened = true;
  content.TextCase = EnvelopeTextCase::kFull;
  content.Body = "b";
  const std::string tail = "/555//PW4/80/0/0/ffffff/ffffff";
  // Each secret starts with PW and has its own digit: PW1 to PW3 in the names, PW4 in the shared
  // tail, PW5 in the device address. A single search for "PW" therefore covers them all, and the
  // digit tells which one came through.
  for (const std::string name : {"PAGE:a/SMPP:h:1:usr:PW1::" + tail, " A/SNPP:h:444:0:1:u:PW2:80" + tail,
                                 "x/PW3:5551234" + tail, std::string("Pager One")}) {
    content.Rows.push_back({std::string("A/SNPP:h:444:0:1:u:PW5:80" + tail), name, std::nullopt});
  }
  MessageRecord m;
  list_.BuildMessage(m, content);
  // Cleared before the first ASSERT, which leaves the function when it fails and would let the
  // mask stay on for later tests.
  SetDebugMask(0);
  ASSERT_EQ(m.Recipients.size(), 4u);
  EXPECT_EQ(m.Recipients[0]->DisplayName, content.Rows[0].DisplayName) << "the name itself is kept";
  std::vector<std::string> expanded;
  for (const auto& r : events.Records()) {
    if (r.text.find("Expanded recipient") != std::string::npos) expanded.push_back(r.text);
    // Checked on every record, not just on the "Expanded recipient" ones, since another trace line
    // could carry the name too.
    EXPECT_EQ(r.text.find("PW"), std::string::npos) << r.text;
  }
  ASSERT_EQ(expanded.size(), 4u);
  EXPECT_TRUE(expanded[3].ends_with(" Pager One")) << "a plain name is shown as it is: " << expanded[3];
}

// A sender may be named by a device address too: the page text, which devices, logs and traces show,
// carries the name masked; the name itself stays for the look-up of the sender's mail address.
TEST_F(MessageListTest, ASenderNamedByAnAddressIsMaskedInThePageText) {
  // With and without a body, because the two cases build the page text differently and both must
  // mask the name. SenderName holds the masked form, From the name as it was sent.
  for (const std::string body : {"body = Call\n", ""}) {
    MessageRecord* m = AddFromEnvelope(Envelope("[content]\nsender = x/PW:5551234/1 <EX:/o=Org/cn=x>\nsubject = Hi\n" +
                                                body + "[recipient]\nname = A\n"));
    ASSERT_NE(m, nullptr) << body;
    EXPECT_TRUE(m->Text.starts_with("From /:/ Sub:Hi Msg:")) << m->Text;
    EXPECT_EQ(m->SenderName, "/:/");
    EXPECT_EQ(m->From, "x/PW:5551234/1");
  }
}

// One row without an address makes the whole call fail with -1. The good list is loaded between
// the two failures so that the final check proves an earlier list is cleared, not merely that none
// was ever loaded.
TEST_F(MessageListTest, SetDnListFailures) {
  auto noAddress = MakeEnvelope("[envelope]\n[recipient]\nname = A\naddress = EX:/o=a\n[recipient]\nname = B\n");
  EXPECT_EQ(list_.SetDNList(*noAddress), -1);
  auto good = MakeEnvelope("[envelope]\n[recipient]\nname = A\naddress = EX:/o=a\n");
  EXPECT_EQ(list_.SetDNList(*good), 0);
  // A failure leaves the DN list empty: recipients then get no directory name.
  EXPECT_EQ(list_.SetDNList(*noAddress), -1);
  MessageRecord* m = list_.AddMessage(good, "", "");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Recipients.at(0)->DirectoryName, "");
}

// A message made without an envelope has no source message and no entry id. The second argument
// serves as both display name and directory name. The skip length is taken before the reply cut:
// "Call 5e " is 8 characters and "[REPLY:ok]" is 10, which gives 18, more than the text that
// remains.
TEST_F(MessageListTest, OneRecipientForm) {
  MessageRecord* m = list_.AddMessage("Reminder", "Bob", "A/SMTP:%s@x.example/55//", "Call\x10 5\xE9 [REPLY:ok]");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text, "Call 5e ");
  EXPECT_EQ(m->NumericText, "5");
  EXPECT_EQ(m->SkipLength, 18);  // the whole text before the reply cut, control byte dropped
  EXPECT_EQ(m->From, "Reminder");
  EXPECT_EQ(m->ReplyChoices, std::vector<std::string>{"ok"});
  EXPECT_EQ(m->SourceMessage, nullptr);
  EXPECT_EQ(m->EntryIdSize(), 0u);
  ASSERT_EQ(m->Recipients.size(), 1u);
  EXPECT_EQ(m->Recipients[0]->DeviceAddress, "A/SMTP:%s@x.example/55//");
  EXPECT_EQ(m->Recipients[0]->DirectoryName, "Bob");
  EXPECT_EQ(m->Recipients[0]->DisplayName, "Bob");
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPagePending);
}

TEST_F(MessageListTest, AddFailsWhenTheListStaysBusy) {
  // The test's own thread holds the lock, so AddMessage has to give up and return nullptr without
  // adding anything.
  ASSERT_TRUE(list_.Lock());
  EXPECT_EQ(list_.AddMessage("a", "b", "A/x/y/z/", "t"), nullptr);
  list_.Unlock();
  EXPECT_EQ(list_.GetMessageCount(), 0u);
}

// The masks are hexadecimal. Counting the leading letter as field 0, they stand in fields 8 and 9,
// or 7 and 8 for an N address. A missing field allows every hour (0xFFFFFF), while one that is
// present but unreadable, such as "xtra", gives 0.
TEST(MessageListHours, GetRecipientHours) {
  MessageList list(nullptr, nullptr);
  struct Row {
    const char* address;
    uint32_t weekday;
    uint32_t weekend;
  } rows[] = {
      {"A/SNPP:h/1/300/pw/80/0/0/3fe00/ff", 0x3FE00, 0xFF},
      {"A/SNPP:h/1/300/pw/80/0/0/ffffff/xtra", 0xFFFFFF, 0},
      {"A/SNPP:h/1/300/pw/80/0/0/1/ff/extra", 1, 0xFF},
      {"A/SNPP:h/1/300/pw/80/0/0/ff00", 0xFF00, 0xFFFFFF},
      {"A/SNPP:h/1/300/pw/80/0/0/", 0, 0xFFFFFF},  // an empty field 8 allows no hour, as for the call list
      {"A/SNPP:h/1/300/pw/80/0/0", 0xFFFFFF, 0xFFFFFF},
      {"A/x/y/z/", 0xFFFFFF, 0xFFFFFF},
      {"N/5551234/1////1/ff00/ff", 0xFF00, 0xFF},  // numeric: fields 7 and 8
      {"N/5551234/1/0/0//1/ff00", 0xFF00, 0xFFFFFF},
      {"N/5551234/1/0/0", 0xFFFFFF, 0xFFFFFF},    // invalid: every hour
      {"", 0xFFFFFF, 0xFFFFFF},
      {"T/a/b/c/d/e/f/g/ zz/0", 0, 0},
  };
  for (const Row& r : rows) {
    // Starting from 1 rather than 0 or 0xFFFFFF exposes a value that was never written in the rows
    // that expect one of those two.
    uint32_t weekday = 1;
    uint32_t weekend = 1;
    list.GetRecipientHours(r.address, weekday, weekend);
    EXPECT_EQ(weekday, r.weekday) << r.address;
    EXPECT_EQ(weekend, r.weekend) << r.address;
  }
}

}  // namespace
