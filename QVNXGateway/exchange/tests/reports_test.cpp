// Non-delivery and delivery reports: the report's properties from the original, the recipients' report
// properties, and the reports that reach the transfer agent's spool.

#include "QVNXGateway/exchange/reports.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "QVNXGateway/exchange/tests/exchange_fixture.h"

namespace {

using namespace exchange_testing;
using mapi::PropList;
using mapi::PropValue;

// Tests how reports are built and sent, from the single property up to the spool. The first tests
// check the property lists made from an original message and from a recipient's row; the later
// ones pass such rows with an envelope from MTS-OUT to the sending functions and read the result
// from the submitted folder. The original is normally embedded in the envelope, or else the
// envelope itself serves as the original. The explicit length of this constant keeps its closing
// zero: 17 visible characters and the zero make 18.
const std::string kSubjectIdDefault("/c=XX/a=X/p=X/l=X\0", 18);

// The least an original needs for a report to be made: a sender's name and entry id. The order
// matters, because a test below takes element 0 or 1 alone to get a sender with one half missing.
PropList Sender(const std::string& name) {
  return {PropValue::String(mapi::PR_SENDER_NAME, name), PropValue::Binary(mapi::PR_SENDER_ENTRYID, "id-" + name)};
}

// The first list is taken by value, so the lists shared between cases stay as they were.
PropList Plus(PropList a, const PropList& b) {
  for (const PropValue& v : b) mapi::SetProp(a, v);
  return a;
}

// Builds the two inputs of the report functions: a saved envelope in MTS-OUT and recipient rows of
// the gateway's address type.
class ReportsTest : public ExchangeTest {
 protected:
  // An envelope in MTS-OUT with the given recipients and, unless `original` is null, the original
  // message embedded in attachment 0.
  std::shared_ptr<mapi::Message> Envelope(const mapi::AdrList& recipients, const PropList* original) {
    std::shared_ptr<mapi::Message> envelope = SavedMessage(*mts_out_, {PropValue::String(mapi::PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
    EXPECT_EQ(envelope->ModifyRecipients(0, recipients), S_OK);
    if (original != nullptr) {
      int32_t n = 0;
      std::shared_ptr<mapi::Attach> a;
      std::shared_ptr<mapi::Message> m;
      EXPECT_EQ(envelope->CreateAttach(0, n, a), S_OK);
      // Marks the attachment as holding a message, which the next call then creates and opens.
      EXPECT_EQ(a->SetProps({PropValue::Long(mapi::PR_ATTACH_METHOD, mapi::ATTACH_EMBEDDED_MSG)}), S_OK);
      EXPECT_EQ(a->OpenProperty(mapi::PR_ATTACH_DATA_OBJ, mapi::MAPI_CREATE | mapi::MAPI_MODIFY, m), S_OK);
      EXPECT_EQ(m->SetProps(*original), S_OK);
      // Saving goes from the inside out: the embedded message, its attachment, then the envelope.
      // In MAPI a nested object's changes are kept only once the object around it is saved, so
      // another order would lose the original. The envelope stays writable because a test sets
      // further properties on it.
      EXPECT_EQ(m->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
      EXPECT_EQ(a->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    }
    EXPECT_EQ(envelope->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    return envelope;
  }

  static mapi::AdrList Recipients(std::initializer_list<const char*> names) {
    mapi::AdrList list;
    for (const char* n : names) {
      // The address is derived from the name, so "Pager1" has the address "Pager1-pin".
      list.push_back({PropValue::String(mapi::PR_DISPLAY_NAME, n), PropValue::String(mapi::PR_ADDRTYPE, "QVNX"),
                      PropValue::String(mapi::PR_EMAIL_ADDRESS, std::string(n) + "-pin")});
    }
    return list;
  }
};

// Each case saves an original, derives the report's properties from it and compares the listed
// ones. The cases cover values taken over, defaults for values that are missing, an empty class
// treated like a missing one, and the choice of the report's destination.
TEST_F(ReportsTest, ReportPropertiesComeFromTheOriginalOrTheirDefaults) {
  // The flags, priority and importance set here differ from the defaults in the "bare" case, such
  // as priority 1 against 0 and importance 2 against 1, so a default used by mistake would show.
  const PropList full = Plus(Sender("Ann"), {
      PropValue::String(mapi::PR_MESSAGE_CLASS, "IPM.Note.Custom"),
      PropValue::String(mapi::PR_SUBJECT, "RE: hi"),
      PropValue::String(mapi::PR_NORMALIZED_SUBJECT, "hi"),
      PropValue::String(mapi::PR_SUBJECT_PREFIX, "RE: "),
      PropValue::SysTime(mapi::PR_CLIENT_SUBMIT_TIME, 1234),
      PropValue::Binary(mapi::PR_MESSAGE_SUBMISSION_ID, "sub-id"),
      PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, true),
      PropValue::Bool(mapi::PR_CONTENT_RETURN_REQUESTED, false),
      PropValue::Long(mapi::PR_PRIORITY, 1),
      PropValue::Long(mapi::PR_IMPORTANCE, 2),
  });
  // A report-to name and entry id redirect the report away from the sender, but just as a pair.
  // With the name alone, as in "half report-to", the report goes to the sender Ann.
  const PropList reportTo = {PropValue::String(mapi::PR_REPORT_NAME, "Reports"),
                             PropValue::Binary(mapi::PR_REPORT_ENTRYID, "id-Reports")};
  struct Case {
    const char* name;
    PropList original;
    ReportKind kind;
    PropList expected;  // the properties checked, by tag
  } cases[] = {
      {"full", full, ReportKind::kNdr,
       {PropValue::String(mapi::PR_MESSAGE_CLASS, "REPORT.IPM.Note.Custom.NDR"),
        PropValue::String(mapi::PR_SUBJECT, "RE: hi"), PropValue::String(mapi::PR_SUBJECT_PREFIX, "RE: "),
        PropValue::SysTime(mapi::PR_CLIENT_SUBMIT_TIME, 1234), PropValue::Binary(mapi::PR_MTS_SUBJECT_ID, "sub-id"),
        PropValue::String(mapi::PR_REPORT_DESTINATION_NAME, "Ann"),
        PropValue::Binary(mapi::PR_REPORT_DESTINATION_ENTRYID, "id-Ann"),
        PropValue::Bool(mapi::PR_DELETE_AFTER_SUBMIT, true),
        PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, true),
        PropValue::Bool(mapi::PR_CONTENT_RETURN_REQUESTED, false), PropValue::Long(mapi::PR_PRIORITY, 1),
        PropValue::Long(mapi::PR_IMPORTANCE, 2)}},
      {"bare", Sender("Ann"), ReportKind::kDr,
       {PropValue::String(mapi::PR_MESSAGE_CLASS, "REPORT.IPM.NOTE.DR"), PropValue::String(mapi::PR_SUBJECT, ""),
        PropValue::String(mapi::PR_NORMALIZED_SUBJECT, ""), PropValue::Binary(mapi::PR_MTS_SUBJECT_ID, kSubjectIdDefault),
        PropValue::Bool(mapi::PR_ORIGINATOR_NON_DELIVERY_REPORT_REQUESTED, true),
        PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, false),
        PropValue::Bool(mapi::PR_READ_RECEIPT_REQUESTED, false),
        PropValue::Bool(mapi::PR_NON_RECEIPT_NOTIFICATION_REQUESTED, false),
        PropValue::Bool(mapi::PR_CONTENT_RETURN_REQUESTED, true), PropValue::Long(mapi::PR_PRIORITY, 0),
        PropValue::Long(mapi::PR_IMPORTANCE, 1)}},
      {"empty class", Plus(Sender("Ann"), {PropValue::String(mapi::PR_MESSAGE_CLASS, "")}), ReportKind::kNdr,
       {PropValue::String(mapi::PR_MESSAGE_CLASS, "REPORT.IPM.NOTE.NDR")}},
      {"report-to", Plus(Sender("Ann"), reportTo), ReportKind::kNdr,
       {PropValue::String(mapi::PR_REPORT_DESTINATION_NAME, "Reports"),
        PropValue::Binary(mapi::PR_REPORT_DESTINATION_ENTRYID, "id-Reports")}},
      {"half report-to", Plus(Sender("Ann"), {reportTo[0]}), ReportKind::kNdr,
       {PropValue::String(mapi::PR_REPORT_DESTINATION_NAME, "Ann")}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<mapi::Message> original = SavedMessage(*mts_out_, c.original);
    PropList props;
    ASSERT_EQ(GetReportProperties(*original, c.kind, props), S_OK) << c.name;
    // The number is the same for a full and a bare original, since missing properties are given
    // defaults instead of being left out.
    EXPECT_EQ(props.size(), 16u) << c.name;
    for (const PropValue& want : c.expected) {
      const PropValue* got = mapi::FindProp(props, want.tag);
      // Fatal, because the next line dereferences the pointer.
      ASSERT_NE(got, nullptr) << c.name << " " << std::hex << want.tag;
      EXPECT_EQ(*got, want) << c.name << " " << std::hex << want.tag;
    }
    EXPECT_EQ(mapi::FindProp(props, mapi::PR_SENDER_NAME), nullptr) << c.name;  // retagged
  }

  // Without a sender name or entry id there is no report, and that is no failure.
  for (const PropList& noSender : {PropList{Sender("Ann")[0]}, PropList{Sender("Ann")[1]}, reportTo}) {
    // The third list has a complete report-to pair but no sender, and still gives no report: the
    // sender is required even when the report would go elsewhere.
    std::shared_ptr<mapi::Message> original = SavedMessage(*mts_out_, noSender);
    // Starts with one property in the list, so that finding it empty proves that the call clears
    // it.
    PropList props = {PropValue::Long(mapi::PR_PRIORITY, 0)};
    EXPECT_EQ(GetReportProperties(*original, ReportKind::kNdr, props), S_FALSE);
    EXPECT_TRUE(props.empty());
  }
}

// Covers the order of precedence for a recipient's report properties: values passed in the second
// argument, then the row's own values, then the defaults.
TEST_F(ReportsTest, RecipientDefaultsFillOnlyWhatIsMissing) {
  // Taken before the call, so the report time filled in later can be equal or greater but not
  // smaller.
  const int64_t before = mapi::FileTimeFromUnix(std::time(nullptr));
  // The row mixes three situations: a number that must be kept, a diagnostic code present only as
  // an error value, which counts as missing and becomes -1, and a text that the second argument
  // replaces.
  const PropList row = {PropValue::String(mapi::PR_DISPLAY_NAME, "Ann"),
                        PropValue::Long(mapi::PR_RECIPIENT_NUMBER, 3),
                        PropValue::Error(mapi::PR_NDR_DIAG_CODE),
                        PropValue::String(mapi::PR_SUPPLEMENTARY_INFO, "old")};
  // The empty text must win over "old": a value passed in counts even when it is empty.
  PropList ndr = NdrRecipientDefaults(row, {PropValue::String(mapi::PR_SUPPLEMENTARY_INFO, "")});
  const std::vector<PropValue> ndrWanted = {
      PropValue::String(mapi::PR_DISPLAY_NAME, "Ann"), PropValue::Long(mapi::PR_RECIPIENT_NUMBER, 3),
      PropValue::Long(mapi::PR_NDR_DIAG_CODE, -1), PropValue::Long(mapi::PR_NDR_REASON_CODE, 0),
      PropValue::String(mapi::PR_SUPPLEMENTARY_INFO, ""), PropValue::String(mapi::PR_REPORT_TEXT, " "),
      PropValue::Bool(mapi::PR_ORIGINATOR_NON_DELIVERY_REPORT_REQUESTED, true),
      PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, false),
      PropValue::Bool(mapi::PR_READ_RECEIPT_REQUESTED, false),
      PropValue::Bool(mapi::PR_NON_RECEIPT_NOTIFICATION_REQUESTED, false)};
  for (const PropValue& want : ndrWanted) {
    const PropValue* got = mapi::FindProp(ndr, want.tag);
    ASSERT_NE(got, nullptr) << std::hex << want.tag;
    EXPECT_EQ(*got, want) << std::hex << want.tag;
  }
  EXPECT_EQ(mapi::FindProp(ndr, mapi::PR_NDR_DIAG_CODE)->l, -1);
  const PropValue* reportTime = mapi::FindProp(ndr, mapi::PR_REPORT_TIME);
  ASSERT_NE(reportTime, nullptr);
  EXPECT_GE(reportTime->ft, before);

  // A delivery report's row gets a delivery time and no reason code, and keeps the number 3 it
  // came with.
  PropList dr = DrRecipientDefaults(row);
  EXPECT_NE(mapi::FindProp(dr, mapi::PR_DELIVER_TIME), nullptr);
  EXPECT_EQ(mapi::FindProp(dr, mapi::PR_NDR_REASON_CODE), nullptr);
  EXPECT_EQ(mapi::FindProp(dr, mapi::PR_RECIPIENT_NUMBER)->l, 3);
}

// Follows one non-delivery report from the envelope to the spool: class, subject and destination
// come from the embedded original, the rows from the list passed in, and the original is attached
// again.
TEST_F(ReportsTest, AnNdrReachesTheSpoolWithItsRecipientsAndTheOriginalEmbedded) {
  const PropList original = Plus(Sender("Ann"), {PropValue::String(mapi::PR_MESSAGE_CLASS, "IPM.NOTE"),
                                                 PropValue::String(mapi::PR_SUBJECT, "meeting moved")});
  std::shared_ptr<mapi::Message> envelope = Envelope(Recipients({"Pager1", "Pager2"}), &original);
  mapi::AdrList list;
  for (PropList r : Recipients({"Pager1", "Pager2"})) {
    // The code is added before the defaults are filled in, so 32 stays and the default of -1 is
    // not used.
    r.push_back(PropValue::Long(mapi::PR_NDR_DIAG_CODE, 32));
    list.push_back(NdrRecipientDefaults(r));
  }
  ASSERT_EQ(SendNdr(list, envelope.get()), S_OK);

  // Like a mail, the report is built in MTS-IN and must be gone from there after submission.
  EXPECT_TRUE(InMtsIn().empty());
  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 1u);
  const mapi::MessageData& report = spool[0];
  EXPECT_EQ(Text(report.props, mapi::PR_MESSAGE_CLASS), "REPORT.IPM.NOTE.NDR");
  EXPECT_EQ(Text(report.props, mapi::PR_SUBJECT), "meeting moved");
  EXPECT_EQ(Text(report.props, mapi::PR_REPORT_DESTINATION_NAME), "Ann");
  // The report is sent in the system's name, not by the original's sender, who is now the
  // destination.
  EXPECT_EQ(Text(report.props, mapi::PR_SENDER_NAME), "System Administrator");
  EXPECT_EQ(Text(report.props, mapi::PR_SENDER_ADDRTYPE), "SYSTEM");
  EXPECT_EQ(Text(report.props, mapi::PR_SENDER_EMAIL_ADDRESS), "System Administrator");
  // The search key is the address type, a colon and the address in capitals with a closing zero:
  // 27 characters and the zero make 28.
  EXPECT_EQ(Text(report.props, mapi::PR_SENDER_SEARCH_KEY), std::string("SYSTEM:SYSTEM ADMINISTRATOR\0", 28));
  mapi::OneOffAddress sender;
  // The system sender is identified by a one-off entry id, which carries its address type and
  // needs no directory entry.
  ASSERT_TRUE(mapi::ParseOneOffEntryId(Text(report.props, mapi::PR_SENDER_ENTRYID), sender));
  EXPECT_EQ(sender.address_type, "SYSTEM");
  ASSERT_EQ(report.recipients.size(), 2u);
  EXPECT_EQ(Text(report.recipients[1].props, mapi::PR_DISPLAY_NAME), "Pager2");
  EXPECT_EQ(Long(report.recipients[1].props, mapi::PR_NDR_DIAG_CODE), 32);
  ASSERT_EQ(report.attachments.size(), 1u);
  ASSERT_NE(report.attachments[0].embedded, nullptr);
  EXPECT_EQ(Text(report.attachments[0].embedded->props, mapi::PR_SUBJECT), "meeting moved");
}

// Runs through the conditions that decide whether a report is made and whether the original is
// attached. An empty recipient list and delivery reports nobody asked for give S_OK without a
// report, while a missing sender gives S_FALSE. An original that refuses the return of its content
// still gets a report, but without the attachment.
TEST_F(ReportsTest, WhichReportsAreMade) {
  const PropList original = Plus(Sender("Ann"), {PropValue::String(mapi::PR_SUBJECT, "s")});
  const PropList noReturn = Plus(original, {PropValue::Bool(mapi::PR_CONTENT_RETURN_REQUESTED, false)});
  const PropList noSender = {PropValue::String(mapi::PR_SUBJECT, "s")};
  PropList drRow = DrRecipientDefaults(Recipients({"P"})[0]);
  PropList drUnwanted = Plus(drRow, {PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, false)});
  PropList drWanted = Plus(drRow, {PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, true)});
  // Done after the two copies were made, so this row alone has no request flag. Its case expects a
  // report, so an absent flag does not count as a refusal.
  mapi::RemoveProp(drRow, mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED);
  struct Case {
    const char* name;
    ReportKind kind;
    const PropList* original;  // embedded in the envelope; null: the envelope is the original
    PropList envelopeProps;
    mapi::AdrList list;
    HRESULT expected;
    int reports;
    int attachments;
  } cases[] = {
      {"ndr", ReportKind::kNdr, &original, {}, {NdrRecipientDefaults(Recipients({"P"})[0])}, S_OK, 1, 1},
      {"no content return", ReportKind::kNdr, &noReturn, {}, {NdrRecipientDefaults(Recipients({"P"})[0])}, S_OK, 1, 0},
      {"no recipients", ReportKind::kNdr, &original, {}, {}, S_OK, 0, 0},
      {"no sender", ReportKind::kNdr, &noSender, {}, {NdrRecipientDefaults(Recipients({"P"})[0])}, S_FALSE, 0, 0},
      {"envelope is original", ReportKind::kNdr, nullptr,
       Plus(Sender("Env"), {PropValue::String(mapi::PR_MESSAGE_CLASS, "IPM.NOTE")}), {NdrRecipientDefaults(Recipients({"P"})[0])},
       S_OK, 1, 1},
      {"dr unwanted", ReportKind::kDr, &original, {}, {drUnwanted}, S_OK, 0, 0},
      {"dr unwanted first", ReportKind::kDr, &original, {}, {drUnwanted, drWanted}, S_OK, 1, 1},
      {"dr wanted first", ReportKind::kDr, &original, {}, {drWanted, drUnwanted}, S_OK, 1, 1},
      {"dr flag absent", ReportKind::kDr, &original, {}, {drRow}, S_OK, 1, 1},
  };
  // For delivery reports one recipient that wants a report is enough, in either order of the rows;
  // testing both orders shows that neither the first nor the last row decides alone.
  for (const Case& c : cases) {
    // Keeps the counts per case, since a report from the round before would otherwise be counted
    // again.
    ASSERT_EQ(mapi::FolderFiles(mapi::kSubmittedFolder).DeleteAll(), S_OK);
    std::shared_ptr<mapi::Message> envelope = Envelope(Recipients({"P"}), c.original);
    // Used where the envelope is itself the original: it gets a sender and the class IPM.NOTE in
    // place of ENVELOPE.IPM, so the report's class comes out as in the other cases.
    if (!c.envelopeProps.empty()) {
      ASSERT_EQ(envelope->SetProps(c.envelopeProps), S_OK);
      ASSERT_EQ(envelope->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    }
    EXPECT_EQ(SendReport(c.kind, c.list, envelope.get()), c.expected) << c.name;
    std::vector<mapi::MessageData> spool = Submitted();
    ASSERT_EQ(spool.size(), static_cast<size_t>(c.reports)) << c.name;
    if (c.reports == 1) {
      EXPECT_EQ(spool[0].attachments.size(), static_cast<size_t>(c.attachments)) << c.name;
      EXPECT_EQ(Text(spool[0].props, mapi::PR_MESSAGE_CLASS),
                c.kind == ReportKind::kNdr ? "REPORT.IPM.NOTE.NDR" : "REPORT.IPM.NOTE.DR")
          << c.name;
    }
  }
  // A null envelope is accepted and gives S_OK.
  EXPECT_EQ(SendNdr({NdrRecipientDefaults(Recipients({"P"})[0])}, nullptr), S_OK);
}

// The rows are taken from the envelope's own recipients, which carry no number here. They must be
// numbered from 1 in their order, so A, B and C become 1, 2 and 3, with the one code 15 on all
// three.
TEST_F(ReportsTest, NdrAllRecipientsNumbersEveryRecipientWithTheCode) {
  const PropList original = Sender("Ann");
  std::shared_ptr<mapi::Message> envelope = Envelope(Recipients({"A", "B", "C"}), &original);
  ASSERT_EQ(NdrAllRecipients(15, *envelope), S_OK);
  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 1u);
  ASSERT_EQ(spool[0].recipients.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Long(spool[0].recipients[i].props, mapi::PR_RECIPIENT_NUMBER), i + 1);
    EXPECT_EQ(Long(spool[0].recipients[i].props, mapi::PR_NDR_DIAG_CODE), 15);
  }
}

// The id is made of the C, A and P parts in that order and in capitals; other parts such as
// "o=Exchange" are dropped. A part given twice takes its last value, so c=US followed by c=DE
// gives "C=DE".
TEST(GlobalDomainIdTest, PartsAreTakenFromTheX400Address) {
  struct Case {
    const char* address;
    const char* expected;
  } cases[] = {
      {"X400:c=US;a= ;p=Org;o=Exchange;", "C=US;A= ;P=ORG;"},
      {"X400:c=US;p=Org;o=Exchange;", "C=US;A=;;P=ORG;"},
      {"X400:c=US;c=DE;a=x;p=First Org;", "C=DE;A=X;P=FIRST ORG;"},
      {"", "C=;;A=;;P=;;"},
      {"::;;C=fr", "C=FR;A=;;P=;;"},
  };
  // A missing part differs from a blank one: without "a=" the id has "A=;;", while "a= " gives "A=
  // ;". The last case shows that empty pieces between separators are skipped and that "C=" is
  // recognised in capitals as well.
  for (const Case& c : cases) {
    std::string id;
    EXPECT_EQ(BuildGlobalDomainId(c.address, ":;", id), S_OK);
    EXPECT_EQ(id, c.expected) << c.address;
  }
}

}  // namespace
