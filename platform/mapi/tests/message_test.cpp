// Messages, attachments, recipient tables and folders of the gateway store.

#include "platform/mapi/message.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/files.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/folder_files.h"
#include "platform/mapi/tests/gateway_fixture.h"

namespace qvnx::mapi::testing {
namespace {

using MessageTest = GatewayTest;

// Reads the ids through the recipient table, as a client would, with no column set, restriction,
// sort order or row limit. at(0) throws on a row without properties instead of reading past its
// end.
std::vector<int32_t> RowIds(Message& m) {
  std::shared_ptr<Table> t;
  EXPECT_EQ(m.GetRecipientTable(MAPI_DEFERRED_ERRORS, t), S_OK);
  RowSet rows;
  EXPECT_EQ(HrQueryAllRows(*t, nullptr, nullptr, 0, rows), S_OK);
  std::vector<int32_t> ids;
  for (const PropList& r : rows) {
    EXPECT_EQ(r.at(0).tag, PR_ROWID) << "PR_ROWID comes first";
    ids.push_back(r.at(0).l);
  }
  return ids;
}

TEST_F(MessageTest, PropertiesReadBackTypedAndMissingOnesAsErrors) {
  std::shared_ptr<Message> m;
  ASSERT_EQ(mts_in_->CreateMessage(MAPI_DEFERRED_ERRORS, m), S_OK);
  // The call succeeds although three entries are not stored: the error, the null and the entry id.
  // A caller can pass on a list it got from GetProps without filtering it first.
  ASSERT_EQ(m->SetProps({PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM"), PropValue::Long(PR_PRIORITY, -1),
                         PropValue::Bool(PR_DELETE_AFTER_SUBMIT, true), PropValue::SysTime(PR_REPORT_TIME, 1234),
                         PropValue::Binary(PR_SENDER_ENTRYID, std::string("\0x", 2)),
                         PropValue::MvString(PR_EMS_AB_PROXY_ADDRESSES, {"SMTP:a@b", "PAGE:x"}),
                         PropValue::Error(PR_SUBJECT), PropValue::Null(),
                         PropValue::Binary(PR_ENTRYID, "ignored: computed")}),
            S_OK);
  // Visible through the same object before it is saved.
  PropList got;
  // GetProps answers with one value per requested tag, in the same order. One missing property
  // turns the result into a warning, not a failure, and the others are still filled in.
  ASSERT_EQ(m->GetProps({PR_MESSAGE_CLASS, PR_SUBJECT, PR_PRIORITY, PROP_TAG(PT_UNSPECIFIED, 0x0E01)}, 0, got),
            MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(got[0].s, "ENVELOPE.IPM");
  // The answer keeps the id, 0x0037, and changes the type to PT_ERROR; the reason is then in l.
  EXPECT_EQ(got[1].tag, PROP_TAG(PT_ERROR, 0x0037)) << "an error value set is not stored";
  EXPECT_EQ(got[1].l, MAPI_E_NOT_FOUND);
  EXPECT_EQ(got[2].l, -1);
  EXPECT_EQ(got[3].tag, PR_DELETE_AFTER_SUBMIT) << "PT_UNSPECIFIED takes the stored type";

  ASSERT_EQ(m->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  // Opens a second object by entry id, so the values below come from the saved file and not from
  // the memory of m.
  std::shared_ptr<Message> again = OpenMessage(m->entry_id());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->GetProps({PR_ENTRYID, PR_PRIORITY, PR_REPORT_TIME, PR_SENDER_ENTRYID, PR_EMS_AB_PROXY_ADDRESSES,
                             PR_OBJECT_TYPE},
                            0, got),
            S_OK);
  // The entry id is worked out from the message itself, so the text passed to SetProps earlier
  // does not appear here.
  EXPECT_EQ(got[0].s, m->entry_id());
  EXPECT_EQ(got[2].ft, 1234);
  EXPECT_EQ(got[3].s, std::string("\0x", 2));
  EXPECT_EQ(got[4].mv, (std::vector<std::string>{"SMTP:a@b", "PAGE:x"}));
  EXPECT_EQ(got[5].l, static_cast<int32_t>(MAPI_MESSAGE));
  // Asking with another type than the stored one is "not found".
  ASSERT_EQ(again->GetProps({PROP_TAG(PT_LONG, PROP_ID(PR_MESSAGE_CLASS))}, 0, got), MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(got[0].type(), PT_ERROR);
}

TEST_F(MessageTest, ReadOnlyOpenRefusesChanges) {
  auto saved = SavedMessage(*mts_out_, {PropValue::String(PR_SUBJECT, "s")});
  // Read-only is the absence of MAPI_MODIFY; MAPI_DEFERRED_ERRORS grants nothing.
  std::shared_ptr<Message> ro = OpenMessage(saved->entry_id(), MAPI_DEFERRED_ERRORS);
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(ro->SetProps({PropValue::String(PR_SUBJECT, "t")}), MAPI_E_NO_ACCESS);
  EXPECT_EQ(ro->ModifyRecipients(0, {}), MAPI_E_NO_ACCESS);
  int32_t n = 0;
  std::shared_ptr<Attach> a;
  EXPECT_EQ(ro->CreateAttach(0, n, a), MAPI_E_NO_ACCESS);
  // Refused even though nothing was changed: the access is checked, not whether there is something
  // to write.
  EXPECT_EQ(ro->SaveChanges(0), MAPI_E_NO_ACCESS);
}

TEST_F(MessageTest, RecipientTableReplacedWholeOrAddedTo) {
  std::shared_ptr<Message> m;
  ASSERT_EQ(mts_out_->CreateMessage(0, m), S_OK);
  // The first row brings its own PR_ROWID of 40, the second an error and a null value. None of the
  // three is kept, and the table hands out its own row ids.
  AdrList two = {{PropValue::String(PR_DISPLAY_NAME, "a"), PropValue::Long(PR_ROWID, 40)},
                 {PropValue::String(PR_DISPLAY_NAME, "b"), PropValue::Error(PR_EMAIL_ADDRESS), PropValue::Null()}};
  ASSERT_EQ(m->ModifyRecipients(0, two), S_OK);
  EXPECT_EQ(RowIds(*m), (std::vector<int32_t>{0, 1}));
  // Adding continues the numbering: two rows have 0 and 1, so the new one gets 2. The replacement
  // below starts again at 0.
  ASSERT_EQ(m->ModifyRecipients(MODRECIP_ADD, {{PropValue::String(PR_DISPLAY_NAME, "c")}}), S_OK);
  EXPECT_EQ(RowIds(*m), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(m->ModifyRecipients(0x4 /* MODRECIP_MODIFY */, two), MAPI_E_NO_SUPPORT);
  ASSERT_EQ(m->ModifyRecipients(0, {{PropValue::String(PR_DISPLAY_NAME, "only")}}), S_OK);
  EXPECT_EQ(RowIds(*m), std::vector<int32_t>{0}) << "flags 0 replaces the whole table";

  ASSERT_EQ(m->ModifyRecipients(0, two), S_OK);
  ASSERT_EQ(m->SaveChanges(0), S_OK);
  // Reopened to show that the rows saved to the file follow the same rules as the rows in memory.
  std::shared_ptr<Message> again = OpenMessage(m->entry_id());
  std::shared_ptr<Table> t;
  ASSERT_EQ(again->GetRecipientTable(0, t), S_OK);
  RowSet rows;
  ASSERT_EQ(HrQueryAllRows(*t, nullptr, nullptr, 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 2u);
  // The two properties are the PR_ROWID assigned by the table and the display name.
  EXPECT_EQ(rows[0].size(), 2u) << "PR_ROWID given by the caller is not kept";
  EXPECT_EQ(rows[1].size(), 2u) << "placeholders are not stored";
  EXPECT_EQ(Text(rows[1], PR_DISPLAY_NAME), "b");
}

// The mail of a receipt: an envelope in MTS-IN with an embedded IPM.NOTE, built in the order a
// submission uses, and read back the way an envelope is read.
TEST_F(MessageTest, EmbeddedMessageReachesTheFileThroughItsAttachment) {
  // Three objects are nested here: content inside attach inside envelope. A save passes an
  // object's state only one level outwards, and the envelope's save is what writes the file.
  // Changes to the content therefore need three saves, from the inside out.
  std::shared_ptr<Message> envelope, content;
  std::shared_ptr<Attach> attach;
  int32_t number = -1;
  ASSERT_EQ(mts_in_->CreateMessage(MAPI_DEFERRED_ERRORS, envelope), S_OK);
  ASSERT_EQ(envelope->CreateAttach(0, number, attach), S_OK);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(attach->SetProps({PropValue::Long(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)}), S_OK);
  // This save comes before the embedded message is created, so the envelope now knows an
  // attachment that has only its method.
  ASSERT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  // MAPI_CREATE makes the embedded message. Without it, an attachment that has none answers
  // MAPI_E_NOT_FOUND, as the end of this test shows.
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_CREATE | MAPI_MODIFY | MAPI_DEFERRED_ERRORS, content), S_OK);
  ASSERT_EQ(content->SetProps({PropValue::String(PR_MESSAGE_CLASS, "IPM.NOTE"), PropValue::String(PR_SUBJECT, "Reply"),
                               PropValue::String(PR_BODY, "Yes")}),
            S_OK);
  // Hands the properties to attach. The recipient added next is not part of this save and needs
  // another one.
  ASSERT_EQ(content->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  AdrList to = {{PropValue::String(PR_DISPLAY_NAME, "Ann"), PropValue::Long(PR_RECIPIENT_TYPE, MAPI_TO)}};
  ASSERT_EQ(content->ModifyRecipients(MODRECIP_ADD, to), S_OK);
  ASSERT_EQ(envelope->ModifyRecipients(MODRECIP_ADD, to), S_OK);
  ASSERT_EQ(envelope->SetProps({PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")}), S_OK);

  // Saving the envelope before the content and the attachment keeps the earlier content state.
  ASSERT_EQ(envelope->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  // Loads the file directly, past the open objects, to see what really reached the disk.
  MessageData on_disk;
  StoreObjectId sid;
  ASSERT_TRUE(ParseStoreEntryId(envelope->entry_id(), sid));
  ASSERT_EQ(FolderFiles(kMtsInFolder).Load(sid.message, on_disk), S_OK);
  ASSERT_EQ(on_disk.attachments.size(), 1u);
  EXPECT_TRUE(on_disk.attachments[0].embedded == nullptr) << "the attachment was saved before its message existed";

  // The order matters: content passes its state to attach, attach to envelope, and envelope to the
  // file. Saving the envelope first would write the old attachment again.
  ASSERT_EQ(content->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  ASSERT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  ASSERT_EQ(envelope->SaveChanges(KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS), S_OK);

  std::shared_ptr<Message> read = OpenMessage(envelope->entry_id());
  ASSERT_NE(read, nullptr);
  std::shared_ptr<Attach> a0;
  ASSERT_EQ(read->OpenAttach(0, MAPI_MODIFY, a0), S_OK);
  PropList ap;
  ASSERT_EQ(a0->GetProps({PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_ATTACH_DATA_OBJ}, 0, ap), S_OK);
  EXPECT_EQ(ap[1].l, ATTACH_EMBEDDED_MSG);
  // A PT_OBJECT value only tells that an embedded message is there; the message itself is reached
  // through OpenProperty.
  EXPECT_EQ(ap[2].type(), PT_OBJECT);
  std::shared_ptr<Message> inner;
  ASSERT_EQ(a0->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_MODIFY | MAPI_DEFERRED_ERRORS, inner), S_OK);
  PropList ip;
  ASSERT_EQ(inner->GetProps({PR_SUBJECT, PR_BODY}, 0, ip), S_OK);
  EXPECT_EQ(ip[0].s, "Reply");
  EXPECT_EQ(ip[1].s, "Yes");
  // The recipient was added after the first save of content, so it can only be here through the
  // second one.
  EXPECT_EQ(RowIds(*inner), std::vector<int32_t>{0});
  ASSERT_EQ(inner->GetProps({PR_ENTRYID}, 0, ip), MAPI_W_ERRORS_RETURNED) << "an embedded message has no entry id";

  std::shared_ptr<Attach> missing;
  EXPECT_EQ(read->OpenAttach(1, MAPI_MODIFY, missing), MAPI_E_NOT_FOUND);
  std::shared_ptr<Message> plain;
  // Numbers continue after the existing attachment 0. The new attachment is still empty, which the
  // next two checks need.
  ASSERT_EQ(read->CreateAttach(0, number, missing), S_OK);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(missing->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_MODIFY, plain), MAPI_E_NOT_FOUND);
  // Only the attachment's data object can be opened as a message; another tag is refused as
  // unsupported, not reported as missing.
  EXPECT_EQ(missing->OpenProperty(PR_BODY, MAPI_MODIFY, plain), MAPI_E_NO_SUPPORT);
}

TEST_F(MessageTest, EnvelopeWithoutAttachmentReportsNotFound) {
  auto m = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  std::shared_ptr<Attach> a;
  // An envelope without content gets its own result, so a reader can tell it from a failed open.
  EXPECT_EQ(m->OpenAttach(0, MAPI_MODIFY, a), MAPI_E_NOT_FOUND);
}

TEST_F(MessageTest, CopyToCopiesTheWholeMessage) {
  // An original with recipients and an embedded message, copied into a report's embedded message.
  std::shared_ptr<Message> original;
  ASSERT_EQ(mts_out_->CreateMessage(0, original), S_OK);
  // original itself is never saved in this test: CopyTo works from the state in memory.
  ASSERT_EQ(original->SetProps({PropValue::String(PR_SUBJECT, "orig"), PropValue::Long(PR_PRIORITY, 1)}), S_OK);
  ASSERT_EQ(original->ModifyRecipients(0, {{PropValue::String(PR_DISPLAY_NAME, "r0")},
                                           {PropValue::String(PR_DISPLAY_NAME, "r1")}}),
            S_OK);
  std::shared_ptr<Attach> att;
  std::shared_ptr<Message> nested;
  int32_t n = 0;
  ASSERT_EQ(original->CreateAttach(0, n, att), S_OK);
  ASSERT_EQ(att->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_CREATE | MAPI_MODIFY, nested), S_OK);
  ASSERT_EQ(nested->SetProps({PropValue::String(PR_BODY, "deep")}), S_OK);
  // Saved from the inside out, since the attachment must hold the nested message before original
  // takes over the attachment.
  ASSERT_EQ(nested->SaveChanges(0), S_OK);
  ASSERT_EQ(att->SaveChanges(0), S_OK);

  std::shared_ptr<Message> report, embedded;
  std::shared_ptr<Attach> ratt;
  ASSERT_EQ(mts_in_->CreateMessage(MAPI_DEFERRED_ERRORS, report), S_OK);
  ASSERT_EQ(report->CreateAttach(0, n, ratt), S_OK);
  ASSERT_EQ(ratt->OpenProperty(PR_ATTACH_DATA_OBJ, MAPI_CREATE | MAPI_MODIFY, embedded), S_OK);
  // The target starts with a priority that clashes with the original and a body that the original
  // lacks, to show both sides of the merge.
  ASSERT_EQ(embedded->SetProps({PropValue::Long(PR_PRIORITY, 5), PropValue::String(PR_BODY, "kept")}), S_OK);
  // The first argument lists properties to leave out, so an empty list copies everything. The
  // priority goes from 5 to 1, the subject is added and the body stays.
  ASSERT_EQ(original->CopyTo({}, *embedded), S_OK);
  PropList p;
  ASSERT_EQ(embedded->GetProps({PR_SUBJECT, PR_PRIORITY, PR_BODY}, 0, p), S_OK);
  EXPECT_EQ(p[0].s, "orig");
  EXPECT_EQ(p[1].l, 1) << "copied properties overwrite";
  EXPECT_EQ(p[2].s, "kept") << "others stay";
  EXPECT_EQ(RowIds(*embedded), (std::vector<int32_t>{0, 1}));
  std::shared_ptr<Attach> copied;
  // Attachments are copied along with the messages embedded in them, so the deep body can be
  // reached through the copy.
  ASSERT_EQ(embedded->OpenAttach(0, 0, copied), S_OK);
  std::shared_ptr<Message> deep;
  ASSERT_EQ(copied->OpenProperty(PR_ATTACH_DATA_OBJ, 0, deep), S_OK);
  ASSERT_EQ(deep->GetProps({PR_BODY}, 0, p), S_OK);
  EXPECT_EQ(p[0].s, "deep");

  ASSERT_EQ(original->CopyTo({PR_SUBJECT}, *embedded), S_OK);
  // Flags of 0 open the message read-only, and the copy needs write access to its target. Source
  // and target must also be different objects.
  std::shared_ptr<Message> ro = OpenMessage(SavedMessage(*mts_out_, {})->entry_id(), 0);
  EXPECT_EQ(original->CopyTo({}, *ro), MAPI_E_NO_ACCESS);
  EXPECT_EQ(original->CopyTo({}, *original), MAPI_E_INVALID_PARAMETER);
}

TEST_F(MessageTest, SubmitGoesToTheSpoolHonouringDeleteAfterSubmit) {
  // Submitting puts a copy into the spool folder under the same message id. Whether the original
  // remains in MTS-IN depends on PR_DELETE_AFTER_SUBMIT, and a missing flag counts as FALSE.
  FolderFiles spool(kSubmittedFolder), in(kMtsInFolder);
  struct Case {
    const char* label;
    PropList props;
    bool saved_first;
    bool stays_in_folder;
  } cases[] = {
      {"delete after submit, saved before", {PropValue::Bool(PR_DELETE_AFTER_SUBMIT, true)}, true, false},
      {"delete after submit, never saved", {PropValue::Bool(PR_DELETE_AFTER_SUBMIT, true)}, false, false},
      {"flag FALSE", {PropValue::Bool(PR_DELETE_AFTER_SUBMIT, false)}, false, true},
      {"flag missing", {}, true, true},
  };
  for (const Case& c : cases) {
    std::shared_ptr<Message> m;
    ASSERT_EQ(mts_in_->CreateMessage(0, m), S_OK);
    ASSERT_EQ(m->SetProps(c.props), S_OK);
    // Set apart from the case's own properties; the spooled file can then be matched to its case
    // by subject.
    ASSERT_EQ(m->SetProps({PropValue::String(PR_SUBJECT, c.label)}), S_OK);
    if (c.saved_first) {
      ASSERT_EQ(m->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    }
    // A message that was never saved is submitted as well. With the flag FALSE it is in the folder
    // afterwards, so submitting also stores it there.
    ASSERT_EQ(m->SubmitMessage(FORCE_SUBMIT), S_OK) << c.label;
    StoreObjectId sid;
    // The entry id stays valid after the submission and supplies the file name looked up in both
    // folders.
    ASSERT_TRUE(ParseStoreEntryId(m->entry_id(), sid));
    MessageData submitted;
    ASSERT_EQ(spool.Load(sid.message, submitted), S_OK) << c.label;
    EXPECT_EQ(Text(submitted.props, PR_SUBJECT), c.label);
    EXPECT_EQ(in.Exists(sid.message), c.stays_in_folder) << c.label;
    EXPECT_EQ(m->SaveChanges(0), MAPI_E_NO_ACCESS) << "a submitted message is read-only: " << c.label;
  }
}

TEST_F(MessageTest, FolderDeleteEmptyAndNoResurrection) {
  auto a = SavedMessage(*mts_out_, {PropValue::String(PR_SUBJECT, "a")});
  auto b = SavedMessage(*mts_out_, {PropValue::String(PR_SUBJECT, "b")});
  auto c = SavedMessage(*mts_out_, {PropValue::String(PR_SUBJECT, "c")});
  auto elsewhere = SavedMessage(*mts_in_, {PropValue::String(PR_SUBJECT, "in")});

  ASSERT_EQ(mts_out_->DeleteMessages({a->entry_id()}, 0), S_OK);
  EXPECT_EQ(OpenMessage(a->entry_id()), nullptr);
  // Of the four ids, a is already gone, elsewhere belongs to MTS-IN and "junk" is no entry id.
  // Only b is deleted, and the call reports partial completion instead of stopping at the first id
  // it cannot use.
  EXPECT_EQ(mts_out_->DeleteMessages({a->entry_id(), b->entry_id(), elsewhere->entry_id(), "junk"}, 0),
            MAPI_W_PARTIAL_COMPLETION)
      << "missing, foreign and malformed ids are left out";
  EXPECT_EQ(OpenMessage(b->entry_id()), nullptr);
  EXPECT_NE(OpenMessage(elsewhere->entry_id()), nullptr);

  // A message deleted by someone else is not brought back by a later save.
  ASSERT_EQ(c->SetProps({PropValue::String(PR_BODY, "changed")}), S_OK);
  // Removes the file of c while c is still open with an unsaved change.
  ASSERT_EQ(mts_out_->EmptyFolder(0), S_OK);
  // A save of a message that was stored before expects its file to be there. Creating it anew
  // would undo the deletion.
  EXPECT_EQ(c->SaveChanges(0), MAPI_E_NOT_FOUND);
  std::vector<std::string> left;
  ASSERT_EQ(FolderFiles(kMtsOutFolder).List(left), S_OK);
  EXPECT_TRUE(left.empty());
  EXPECT_NE(OpenMessage(elsewhere->entry_id()), nullptr) << "emptying one folder leaves the others";

  uint32_t type = 0;
  std::shared_ptr<MapiObject> obj;
  EXPECT_EQ(store_->OpenEntry(a->entry_id(), MAPI_MODIFY, type, obj), MAPI_E_NOT_FOUND);
  // Folder name and message id both end up in a file path. Here the folder name points upwards,
  // and in the next id the message part does; both get the same answer as a message that does not
  // exist.
  EntryId bad_folder = MakeStoreEntryId({StoreObjectKind::kMessage, "../x", std::string(32, 'a')});
  EXPECT_EQ(store_->OpenEntry(bad_folder, 0, type, obj), MAPI_E_NOT_FOUND);
  EntryId bad_id = MakeStoreEntryId({StoreObjectKind::kMessage, "MTS-OUT", "../../registry/x"});
  EXPECT_EQ(store_->OpenEntry(bad_id, 0, type, obj), MAPI_E_NOT_FOUND);
}

TEST_F(MessageTest, ContentsTableShowsArrivalsAfterSeek) {
  auto first = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  std::shared_ptr<Table> t;
  // Taken while only first is in the folder. The table works on a list of its own, so second does
  // not show up until the list is read again.
  ASSERT_EQ(mts_out_->GetContentsTable(MAPI_DEFERRED_ERRORS, t), S_OK);
  ASSERT_EQ(t->SetColumns({PR_ENTRYID}, TBL_BATCH), S_OK);
  auto second = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});

  RowSet rows;
  ASSERT_EQ(t->QueryRows(1000, 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].s, first->entry_id());
  // The previous call moved the position to the end. Reaching the end is S_OK with no rows, which
  // is how a reading loop knows when to stop.
  ASSERT_EQ(t->QueryRows(1000, 0, rows), S_OK);
  EXPECT_TRUE(rows.empty());

  ASSERT_EQ(mts_out_->DeleteMessages({first->entry_id()}, 0), S_OK);
  // Going back to the beginning reads the folder again: first has gone and second has appeared. A
  // client that polls has to seek before each pass.
  ASSERT_EQ(t->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  ASSERT_EQ(t->QueryRows(1000, 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].s, second->entry_id());

  // Other columns are read from the message file; a corrupt file is still listed.
  std::shared_ptr<Table> full;
  ASSERT_EQ(mts_out_->GetContentsTable(0, full), S_OK);
  ASSERT_EQ(full->SetColumns({PR_ENTRYID, PR_MESSAGE_CLASS}, 0), S_OK);
  // Writes a file with a valid id but unreadable content straight into the folder, past the
  // message classes.
  std::string junk_id = FolderFiles::NewMessageId();
  ASSERT_TRUE(base::WriteFileAtomic(FolderFiles(kMtsOutFolder).Directory() / (junk_id + ".msg"), "garbage"));
  ASSERT_EQ(full->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  ASSERT_EQ(full->QueryRows(10, 0, rows), S_OK);
  // The corrupt message keeps its row and its entry id and shows an error only in the column that
  // needs the file. It can thus still be found, opened and reported. The positions rely on the
  // newer file being listed after the older one.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].s, "ENVELOPE.IPM");
  EXPECT_EQ(rows[1][1].type(), PT_ERROR);
  uint32_t type = 0;
  std::shared_ptr<MapiObject> obj;
  EXPECT_EQ(store_->OpenEntry(rows[1][0].s, MAPI_MODIFY, type, obj), MAPI_E_CORRUPT_DATA);
  // A file that cannot be read at all is no proof of a bad message: it may be read later.
  std::string unread_id = FolderFiles::NewMessageId();
  // A directory under a message's name exists but cannot be read as a file, whatever rights the
  // test runs with. The result must differ from MAPI_E_CORRUPT_DATA, or a caller might discard a
  // message over a passing read error.
  ASSERT_TRUE(std::filesystem::create_directory(FolderFiles(kMtsOutFolder).Directory() / (unread_id + ".msg")));
  EXPECT_EQ(store_->OpenEntry(MakeStoreEntryId({StoreObjectKind::kMessage, std::string(kMtsOutFolder), unread_id}),
                              MAPI_MODIFY, type, obj),
            E_FAIL);
  std::filesystem::remove(FolderFiles(kMtsOutFolder).Directory() / (unread_id + ".msg"));

  // The root folder holds no messages.
  std::shared_ptr<MapiObject> root;
  ASSERT_EQ(store_->OpenEntry("", MAPI_MODIFY, type, root), S_OK);
  std::shared_ptr<Message> none;
  // The cast to a reference throws if the object is not a folder, so a wrong type cannot go
  // unnoticed.
  EXPECT_EQ(dynamic_cast<Folder&>(*root).CreateMessage(0, none), MAPI_E_NO_SUPPORT);
}

}  // namespace
}  // namespace qvnx::mapi::testing
