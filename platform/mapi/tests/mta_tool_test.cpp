// qvnx-mta: an envelope dropped into MTS-OUT is read through the store as the intake reads it, and
// what the gateway submits is shown by list and dump.

#include <gtest/gtest.h>

#include "platform/mapi/entry_ids.h"
#include "platform/mapi/folder_files.h"
#include "platform/mapi/tests/gateway_fixture.h"
#include "platform/mapi/tests/mta_tool.h"

namespace qvnx::mapi::testing {
namespace {

using MtaToolTest = GatewayTest;

// The tests below read this text back property by property. A `[recipient]` section belongs to the
// part opened before it: the two ahead of `[content]` become recipients of the envelope, the two
// behind it recipients of the message inside. The literal is raw, so the body holds a backslash
// and a letter where the tool must produce a real carriage return and line feed. The `0x66620003`
// line sets a property by its numeric tag, and the test reads it as PR_RECIPIENT_NUMBER.
constexpr char kEnvelope[] = R"(# a mail from Ann to a pager and a device address
[envelope]
class = ENVELOPE.IPM
originator = Ann Smith <EX:/o=Org/ou=Site/cn=Recipients/cn=ann>
sender = Ann Smith <EX:/o=Org/ou=Site/cn=Recipients/cn=ann>

[recipient]
name = Pager One
address = EX:/o=Org/ou=Site/cn=Recipients/cn=pager1
PR_RESPONSIBILITY = no

[recipient]
name = Bob's Pager
address = PAGE:A/5551212/SNPP
type = cc
0x66620003 = 2

[content]
sender = Ann Smith <EX:/o=Org/ou=Site/cn=Recipients/cn=ann>
subject = Hi 5
body = Call 555-1212\r\nNow
report = yes

[recipient]
name = Pager One
address = EX:/o=Org/ou=Site/cn=Recipients/cn=pager1

[recipient]
name = Paging Group
address = EX:/o=Org/ou=Site/cn=Recipients/cn=group
)";

// Null columns, a null restriction and limit 0 ask for each row whole. The checks are EXPECT
// because an ASSERT can't be used in a function that returns a value. The first property of a row
// is its number, which callers read as `recips[i][0].l`.
RowSet Recipients(Message& m) {
  std::shared_ptr<Table> t;
  EXPECT_EQ(m.GetRecipientTable(MAPI_DEFERRED_ERRORS, t), S_OK);
  RowSet rows;
  EXPECT_EQ(HrQueryAllRows(*t, nullptr, nullptr, 0, rows), S_OK);
  return rows;
}

// The id that the drop prints ties the halves together: the store must show one message with the
// described properties, and list and dump must print that same id and those same values.
TEST_F(MtaToolTest, DroppedEnvelopeReadsBackThroughTheStoreAndDump) {
  ToolResult r = RunMta("drop " + WriteDescription(root_.path(), "env.txt", kEnvelope));
  ASSERT_EQ(r.status, 0);
  std::string id = FirstLine(r.out);
  ASSERT_TRUE(IsValidMessageId(id)) << r.out;

  // Through the store, as the intake reads it.
  std::shared_ptr<Table> contents;
  ASSERT_EQ(mts_out_->GetContentsTable(0, contents), S_OK);
  // With one column set, `rows[0][0]` below is sure to be the entry id that OpenMessage needs.
  ASSERT_EQ(contents->SetColumns({PR_ENTRYID}, TBL_BATCH), S_OK);
  RowSet rows;
  ASSERT_EQ(contents->QueryRows(1000, 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  std::shared_ptr<Message> envelope = OpenMessage(rows[0][0].s, MAPI_MODIFY | MAPI_DEFERRED_ERRORS);
  ASSERT_NE(envelope, nullptr);
  PropList p;
  // Values come back in the order of the tags asked for, so the indexes into `p` must change
  // whenever this list does.
  ASSERT_EQ(envelope->GetProps({PR_MESSAGE_CLASS, PR_ORIGINATOR_NAME, PR_SENDER_ENTRYID}, 0, p), S_OK);
  EXPECT_EQ(p[0].s, "ENVELOPE.IPM");
  EXPECT_EQ(p[1].s, "Ann Smith");
  // An `EX:` address is turned into a directory entry id built from the part after the colon. Its
  // type DT_MAILUSER is the `type 0` that the dump prints further down.
  EXPECT_EQ(p[2].s, MakeDirectoryEntryId(DT_MAILUSER, "/o=Org/ou=Site/cn=Recipients/cn=ann"));

  RowSet recips = Recipients(*envelope);
  ASSERT_EQ(recips.size(), 2u);
  EXPECT_EQ(recips[0][0].l, 0);
  EXPECT_EQ(Text(recips[0], PR_EMAIL_ADDRESS), "/o=Org/ou=Site/cn=Recipients/cn=pager1");
  // `no` in the description is stored as the number 0. This recipient has no `type` line, which
  // makes it a MAPI_TO one.
  EXPECT_EQ(FindProp(recips[0], PR_RESPONSIBILITY)->l, 0);
  EXPECT_EQ(FindProp(recips[0], PR_RECIPIENT_TYPE)->l, MAPI_TO);
  EXPECT_EQ(recips[1][0].l, 1);
  // The address is split at its first colon: `PAGE:A/5551212/SNPP` gives the type `PAGE` and the
  // address `A/5551212/SNPP`, and the search key is made from the same two parts.
  EXPECT_EQ(Text(recips[1], PR_ADDRTYPE), "PAGE");
  EXPECT_EQ(Text(recips[1], PR_EMAIL_ADDRESS), "A/5551212/SNPP");
  EXPECT_EQ(Text(recips[1], PR_SEARCH_KEY), MakeSearchKey("PAGE", "A/5551212/SNPP"));
  EXPECT_EQ(FindProp(recips[1], PR_RECIPIENT_TYPE)->l, MAPI_CC);
  EXPECT_EQ(FindProp(recips[1], PR_RECIPIENT_NUMBER)->l, 2);
  OneOffAddress one_off;
  // A recipient outside the directory gets a one-off entry id, which carries its display name and
  // address within itself.
  ASSERT_TRUE(ParseOneOffEntryId(Text(recips[1], PR_ENTRYID), one_off));
  EXPECT_EQ(one_off.display_name, "Bob's Pager");

  std::shared_ptr<Attach> attach;
  std::shared_ptr<Message> content;
  // The content travels as an embedded message in attachment 0, so it is reached through the
  // attachment's data object and not through the envelope's own properties.
  ASSERT_EQ(envelope->OpenAttach(0, MAPI_MODIFY, attach), S_OK);
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_MODIFY | MAPI_DEFERRED_ERRORS, content), S_OK);
  ASSERT_EQ(content->GetProps({PR_MESSAGE_CLASS, PR_SENDER_EMAIL_ADDRESS, PR_SENDER_ADDRTYPE,
                               PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, PR_SENDER_NAME, PR_BODY, PR_NORMALIZED_SUBJECT},
                              0, p),
            S_OK);
  // `[content]` names no class, so this is the default one. The single `sender` line has filled
  // the name, address type and address.
  EXPECT_EQ(p[0].s, "IPM.NOTE");
  EXPECT_EQ(p[1].s, "/o=Org/ou=Site/cn=Recipients/cn=ann");
  EXPECT_EQ(p[2].s, "EX");
  EXPECT_TRUE(p[3].b());
  EXPECT_EQ(p[4].s, "Ann Smith");
  // Here the escapes of the raw literal have become the two control characters.
  EXPECT_EQ(p[5].s, "Call 555-1212\r\nNow");
  EXPECT_EQ(p[6].s, "Hi 5");
  // These are the two sections behind `[content]`. If they had gone to the envelope, its count
  // above would be 4 instead of 2.
  RowSet names = Recipients(*content);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Text(names[1], PR_DISPLAY_NAME), "Paging Group");

  // Through the tool.
  ToolResult listed = RunMta("list MTS-OUT");
  ASSERT_EQ(listed.status, 0);
  // The count is that of the envelope's recipients. The subject appears here although the
  // description gives it only under `[content]`.
  EXPECT_EQ(listed.out, id + "  ENVELOPE.IPM  from \"Ann Smith\"  2 recipients  \"Hi 5\"\n");
  ToolResult dumped = RunMta("dump " + id);
  ASSERT_EQ(dumped.status, 0);
  const std::string& d = dumped.out;
  EXPECT_EQ(FirstLine(d), "MTS-OUT/" + id);
  // Each fragment starts and ends with a line end, so it matches whole lines with their exact
  // indent. The indent tells the levels apart: `recipient 1` stands after two spaces for the
  // envelope and after six for the embedded message. The doubled backslashes expect the dump to
  // print control characters as escapes, on one line.
  for (const char* line : {
           "\n  PR_MESSAGE_CLASS = \"ENVELOPE.IPM\"\n",
           "\n  PR_ORIGINATOR_ENTRYID = directory entry (type 0) \"/o=Org/ou=Site/cn=Recipients/cn=ann\"\n",
           "\n  recipient 1\n    PR_DISPLAY_NAME = \"Bob's Pager\"\n",
           "\n    PR_ENTRYID = one-off \"Bob's Pager\" <PAGE:A/5551212/SNPP>\n",
           "\n    PR_SEARCH_KEY = key \"PAGE:A/5551212/SNPP\"\n",
           "\n    PR_RECIPIENT_NUMBER = 2\n",
           "\n  attachment 0\n    PR_ATTACH_METHOD = 5\n    embedded message\n",
           "\n      PR_BODY = \"Call 555-1212\\r\\nNow\"\n",
           "\n      PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = TRUE\n",
           "\n      recipient 1\n        PR_DISPLAY_NAME = \"Paging Group\"\n",
       })
    EXPECT_NE(d.find(line), std::string::npos) << "missing:" << line << "in:\n" << d;
  // The folder name is taken in any case here, yet the output is identical, including the first
  // line with `MTS-OUT` in capitals.
  EXPECT_EQ(RunMta("dump mts-out/" + id).out, d) << "FOLDER/ID names the same message";
}

// A non-delivery report as the gateway submits one: in MTS-IN, deleted after submission, shown by
// list and dump of the submitted folder.
TEST_F(MtaToolTest, SubmittedReportIsListedAndDumped) {
  std::shared_ptr<Message> report, embedded;
  std::shared_ptr<Attach> attach;
  int32_t n = 0;
  ASSERT_EQ(mts_in_->CreateMessage(MAPI_DEFERRED_ERRORS, report), S_OK);
  ASSERT_EQ(report->CreateAttach(0, n, attach), S_OK);
  ASSERT_EQ(attach->SetProps({PropValue::Long(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)}), S_OK);
  // MAPI_CREATE is needed because the new attachment has no embedded message to open yet.
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_CREATE | MAPI_MODIFY | MAPI_DEFERRED_ERRORS, embedded), S_OK);
  ASSERT_EQ(embedded->SetProps({PropValue::String(PR_MESSAGE_CLASS, "IPM.NOTE"), PropValue::String(PR_SUBJECT, "Hi 5")}), S_OK);
  ASSERT_EQ(report->ModifyRecipients(0, {{PropValue::String(PR_DISPLAY_NAME, "Pager One"),
                                          PropValue::Long(PR_NDR_DIAG_CODE, 4),
                                          PropValue::String(PR_SUPPLEMENTARY_INFO, "\noutside hours")}}),
            S_OK);
  ASSERT_EQ(report->SetProps({PropValue::String(PR_MESSAGE_CLASS, "REPORT.IPM.NOTE.NDR"),
                              PropValue::String(PR_SUBJECT, "Hi 5"),
                              PropValue::String(PR_SENDER_NAME, "System Administrator"),
                              PropValue::Bool(PR_DELETE_AFTER_SUBMIT, true)}),
            S_OK);
  // Saving goes from the inside out: the embedded message into its attachment, the attachment into
  // the report, and then the report into the folder. Saved in another order, the outer object
  // would be stored without the inner changes.
  ASSERT_EQ(embedded->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  ASSERT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  ASSERT_EQ(report->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  ASSERT_EQ(report->SubmitMessage(FORCE_SUBMIT), S_OK);
  StoreObjectId sid;
  // The message part of the store's entry id is the id the tool prints and accepts, so no output
  // of the tool is needed to find the report.
  ASSERT_TRUE(ParseStoreEntryId(report->entry_id(), sid));

  // PR_DELETE_AFTER_SUBMIT takes the report out of MTS-IN, while the submitted folder keeps a copy
  // for list and dump.
  EXPECT_EQ(RunMta("list mts-in").out, "") << "deleted after submission";
  ToolResult listed = RunMta("list submitted");
  ASSERT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, sid.message + "  REPORT.IPM.NOTE.NDR  from \"System Administrator\"  1 recipient  \"Hi 5\"\n");
  ToolResult dumped = RunMta("dump " + sid.message);
  ASSERT_EQ(dumped.status, 0);
  EXPECT_EQ(FirstLine(dumped.out), "SUBMITTED/" + sid.message);
  // The text begins with a line feed, which must appear as an escape. Printed raw it would break
  // the property over two lines.
  EXPECT_NE(dumped.out.find("    PR_NDR_DIAG_CODE = 4\n    PR_SUPPLEMENTARY_INFO = \"\\noutside hours\"\n"),
            std::string::npos)
      << dumped.out;
  EXPECT_NE(dumped.out.find("    embedded message\n      PR_MESSAGE_CLASS = \"IPM.NOTE\"\n"), std::string::npos);
}

TEST_F(MtaToolTest, BadInputIsRefusedAndNothingIsWritten) {
  // Status 2 stands for a command line that can't be understood, 1 for a command that was
  // understood but failed. The bad description lacks nothing but the recipient's `name`. The 32
  // letters `a` have the form of a message id, so those cases get past the check of the id itself.
  struct Case {
    const char* label;
    std::string args;
    int status;
  } cases[] = {
      {"no arguments", "", 2},
      {"unknown verb", "send x", 2},
      {"missing file", "drop " + (root_.path() / "none.txt").string(), 1},
      {"bad description",
       "drop " + WriteDescription(root_.path(), "bad.txt", "[envelope]\nsubject = x\n[recipient]\naddress = PAGE:1\n"), 1},
      {"unknown folder", "list outbox", 1},
      {"not a message id", "dump ../../etc/passwd", 1},
      {"no such message", "dump " + std::string(32, 'a'), 1},
      {"folder of a dump unknown", "dump outbox/" + std::string(32, 'a'), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RunMta(c.args).status, c.status) << c.label;
  std::vector<std::string> ids;
  // Reading the folder directly shows that the two failed drops left no message behind.
  ASSERT_EQ(FolderFiles(kMtsOutFolder).List(ids), S_OK);
  EXPECT_TRUE(ids.empty());
}

// The stale file is named as a message id, `.msg.tmp` and six more characters, and its content
// breaks off early. The second file ends in `.tmp` too but has no id in front, so a looser name
// match would delete it.
TEST_F(MtaToolTest, ADropRemovesTheTemporaryFileOfADropKilledMidWrite) {
  const std::filesystem::path folder = FolderFiles(kMtsOutFolder).Directory();
  const std::filesystem::path stale = folder / (std::string(32, 'b') + ".msg.tmpAb12Cd");
  const std::filesystem::path other = folder / "notes.tmp";
  // The unnamed stream is closed at the end of the statement, so the file is complete on disk
  // before the tool runs.
  std::ofstream(stale) << "QVNX-MAPI 1\n001a";
  std::ofstream(other) << "kept";
  ASSERT_EQ(RunMta("drop " + WriteDescription(root_.path(), "env.txt", kEnvelope)).status, 0);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other)) << "only message temporaries are removed";
  std::vector<std::string> ids;
  ASSERT_EQ(FolderFiles(kMtsOutFolder).List(ids), S_OK);
  // Only the new envelope counts as a message; `notes.tmp` is still in the folder but is not
  // listed.
  EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
}  // namespace qvnx::mapi::testing
