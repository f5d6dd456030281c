// The reports of a finished message: which recipient gets which report, with which code and text; and
// reports that cannot be written keep the outcome of each page with the envelope for a later pass.

#include "QVNXGateway/exchange/delivery_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QVNXGateway/exchange/finished_envelopes.h"
#include "QVNXGateway/exchange/tests/exchange_fixture.h"
#include "QVNXGateway/flow/message_record.h"
#include "QVNXGateway/flow/page_status.h"
#include "QVNXGateway/intake/envelopes_in_flight.h"
#include "QVNXGateway/intake/page_outcomes.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/mapi/entry_ids.h"

namespace {

using namespace exchange_testing;
using mapi::PropValue;

class DeliveryReportsTest : public ExchangeTest {
 protected:
  // A finished message over an envelope in MTS-OUT (the envelope is the original) with one recipient
  // row per status; a status of kNoRecord leaves that row without a recipient record. The rows carry
  // the sender's request for delivery reports as the transfer agent sets it.
  static constexpr int32_t kNoRecord = 999;
  // `drRequested` gives each row's own request (missing rows: requested).
  HRESULT Finish(const std::vector<int32_t>& statuses, std::vector<bool> drRequested = {}) {
    Prepare(statuses, std::move(drRequested));
    return SendDeliveryReports(record_, OutOfHours());
  }

  void TearDown() override {
    ResetProcessStateForTest();
    ExchangeTest::TearDown();
  }

  static OutOfHoursText OutOfHours() {
    return [](const MessageRecord&, int32_t index) { return "asleep until row " + std::to_string(index); };
  }

  // The envelope and the finished message of Finish, taken from MTS-OUT, not yet reported.
  void Prepare(const std::vector<int32_t>& statuses, std::vector<bool> drRequested = {}) {
    drRequested.resize(statuses.size(), true);
    mapi::PropList original = {PropValue::String(mapi::PR_MESSAGE_CLASS, "IPM.NOTE")};
    if (withSender_) {
      original.push_back(PropValue::String(mapi::PR_SENDER_NAME, "Ann"));
      original.push_back(PropValue::Binary(mapi::PR_SENDER_ENTRYID, "id-Ann"));
    }
    envelope_ = SavedMessage(*mts_out_, original);
    mapi::AdrList rows;
    // Each row as the intake leaves it: a one-off address of the connector's type.
    for (size_t i = 0; i < statuses.size(); ++i) {
      const std::string name = "R" + std::to_string(i), address = "555000" + std::to_string(i);
      mapi::EntryId id;
      EXPECT_EQ(GetGatewayAddressBook()->CreateOneOff(name, "QVNX", address, 0, id), S_OK);
      rows.push_back({PropValue::String(mapi::PR_DISPLAY_NAME, name), PropValue::String(mapi::PR_ADDRTYPE, "QVNX"),
                      PropValue::String(mapi::PR_EMAIL_ADDRESS, address), PropValue::Binary(mapi::PR_ENTRYID, id),
                      PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, drRequested[i])});
    }
    EXPECT_EQ(envelope_->ModifyRecipients(0, rows), S_OK);
    EXPECT_EQ(envelope_->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    record_.SourceMessage = envelope_;
    record_.EntryId = envelope_->entry_id();
    for (size_t i = 0; i < statuses.size(); ++i) {
      if (statuses[i] == kNoRecord) continue;
      auto r = std::make_unique<RecipientRecord>();
      r->Index = static_cast<int32_t>(i);
      r->Status = statuses[i];
      record_.Recipients.push_back(std::move(r));
    }
    MarkEnvelopeTaken(record_.EntryId);
  }

  // The PR_PAGE_OUTCOME of each row of the envelope's file in MTS-OUT (kNoRecord: none); empty when the
  // envelope is not there.
  std::vector<int32_t> KeptOutcomes() const {
    mapi::MessageData file;
    std::vector<int32_t> outcomes;
    mapi::StoreObjectId id;
    if (!mapi::ParseStoreEntryId(record_.EntryId, id) ||
        mapi::FolderFiles(mapi::kMtsOutFolder).Load(id.message, file) != S_OK) {
      return outcomes;
    }
    for (const auto& row : file.recipients) {
      const mapi::PropValue* v = mapi::FindProp(row.props, mapi::PR_PAGE_OUTCOME);
      outcomes.push_back(v != nullptr ? v->l : kNoRecord);
    }
    return outcomes;
  }

  // Makes the transfer agent's spool, where reports are written, unable to take a file, or mends it.
  static void BlockSpool(bool blocked) {
    const std::filesystem::path spool = mapi::FolderFiles(mapi::kSubmittedFolder).Directory();
    if (blocked) {
      std::filesystem::remove_all(spool);
      std::ofstream(spool) << "not a folder";
    } else {
      std::filesystem::remove(spool);
    }
  }

  // The submitted report of that class, or nullptr.
  const mapi::MessageData* Report(const std::vector<mapi::MessageData>& spool, const std::string& cls) {
    for (const mapi::MessageData& m : spool) {
      if (Text(m.props, mapi::PR_MESSAGE_CLASS) == cls) return &m;
    }
    return nullptr;
  }

  bool withSender_ = true;  // the original names its sender
  std::shared_ptr<mapi::Message> envelope_;
  MessageRecord record_;
};

TEST_F(DeliveryReportsTest, ADeliveryReportListsExactlyTheRowsThatAskedForIt) {
  struct Case {
    std::vector<bool> asked;
    std::vector<std::string> listed;
  } cases[] = {
      {{false, true, true}, {"R1", "R2"}},
      {{true, false, true}, {"R0", "R2"}},
      {{false, false, true}, {"R2"}},
      {{false, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.asked));
    ASSERT_EQ(mapi::FolderFiles(mapi::kSubmittedFolder).DeleteAll(), S_OK);
    record_.Recipients.clear();
    EXPECT_EQ(Finish(std::vector<int32_t>(c.asked.size(), kPageSent), c.asked), S_OK);
    const std::vector<mapi::MessageData> spool = Submitted();
    const mapi::MessageData* dr = Report(spool, "REPORT.IPM.NOTE.DR");
    std::vector<std::string> listed;
    if (dr != nullptr) {
      for (const auto& r : dr->recipients) listed.push_back(Text(r.props, mapi::PR_DISPLAY_NAME));
    }
    EXPECT_EQ(listed, c.listed);
  }
}

// Reports that cannot be written keep the outcome of each finished page in the envelope's file, and
// leave the envelope to a later pass (which reports from the outcomes and pages nothing again); a held
// message's envelope waits for its delayed rows, which have no outcome yet; only when even the file cannot
// be written does the envelope stay taken, for the next start.
TEST_F(DeliveryReportsTest, ReportsThatCannotBeWrittenKeepEachPagesOutcomeWithTheEnvelope) {
  const std::filesystem::path mtsOutLock = mapi::FolderFiles(mapi::kMtsOutFolder).Directory() / ".lock";
  const char* kept = "); its envelope stays in MTS-OUT with the outcome of each page, and its reports are written on "
                     "a later pass without paging again.";
  struct Case {
    const char* label;
    std::vector<int32_t> statuses;
    bool mtsOutWritable;
    std::vector<int32_t> outcomes;  // kept in the file
    bool stillTaken;
    const char* event;
  } cases[] = {
      {"finished", {kPageSent, kPageFailed}, true, {kPageSent, kPageFailed}, false, kept},
      {"held", {kPageSent, kPageDelayed}, true, {kPageSent, kNoRecord}, true, kept},
      {"MTS-OUT cannot be written", {kPageSent, kPageFailed}, false, {kNoRecord, kNoRecord}, true,
       "), nor the outcomes of its pages; its envelope stays in MTS-OUT and is taken again at the next start."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    record_.Recipients.clear();
    record_.Subject = "Disk alarm";
    const size_t eventsBefore = Events().size();
    Prepare(c.statuses);
    BlockSpool(true);
    if (!c.mtsOutWritable) {
      std::filesystem::remove(mtsOutLock);
      std::filesystem::create_directory(mtsOutLock);
    }
    ReportFinishedEnvelope(record_, OutOfHours());
    if (!c.mtsOutWritable) std::filesystem::remove(mtsOutLock);
    BlockSpool(false);

    EXPECT_TRUE(Submitted().empty());
    const std::string events = Events().substr(eventsBefore);
    EXPECT_NE(events.find("The reports of the message \"Disk alarm\" could not be written (error 0x"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find(c.event), std::string::npos) << events;
    EXPECT_EQ(KeptOutcomes(), c.outcomes);
    EXPECT_EQ(IsEnvelopeTaken(record_.EntryId), c.stillTaken);
  }
}

TEST_F(DeliveryReportsTest, AnOriginalWithoutASenderIsReportedToNoOneAndThatIsNoFailure) {
  withSender_ = false;
  record_.Subject = "NoSender";
  EXPECT_TRUE(SUCCEEDED(Finish({kPageSent, kPageFailed})));
  EXPECT_TRUE(Submitted().empty());
  EXPECT_EQ(Events().find("could not be written"), std::string::npos) << Events();
}

TEST_F(DeliveryReportsTest, EachRecipientGetsTheReportOfItsStatus) {
  GatewayConfiguration settings = Configuration();
  settings.NdrText = "could not be reached";
  settings.InvalidAddressNdrText = "no such device";
  SetConfigurationForTest(settings);

  Finish({kPageSent, kPageOutsideHours, kPageInvalidAddress, kPageFailed, 4007, kPageDelayed,
          kPageAlreadyReported, kNoRecord});

  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 2u);
  const mapi::MessageData* ndr = Report(spool, "REPORT.IPM.NOTE.NDR");
  const mapi::MessageData* dr = Report(spool, "REPORT.IPM.NOTE.DR");
  ASSERT_NE(ndr, nullptr);
  ASSERT_NE(dr, nullptr);

  struct Want {
    const char* name;
    int32_t diag;
    std::string supplementary;
  } wanted[] = {
      {"R1", kPageOutsideHours, "\nasleep until row 1"},
      {"R2", kPageInvalidAddress, "\nno such device"},
      {"R3", kPageFailed, "\ncould not be reached"},
      {"R4", 4007, ""},
  };
  ASSERT_EQ(ndr->recipients.size(), std::size(wanted));
  for (size_t i = 0; i < std::size(wanted); ++i) {
    const mapi::PropList& r = ndr->recipients[i].props;
    EXPECT_EQ(Text(r, mapi::PR_DISPLAY_NAME), wanted[i].name);
    EXPECT_EQ(Long(r, mapi::PR_NDR_DIAG_CODE), wanted[i].diag) << wanted[i].name;
    EXPECT_EQ(Text(r, mapi::PR_SUPPLEMENTARY_INFO), wanted[i].supplementary) << wanted[i].name;
  }
  // A row without a recipient record counts as messaged.
  ASSERT_EQ(dr->recipients.size(), 2u);
  EXPECT_EQ(Text(dr->recipients[0].props, mapi::PR_DISPLAY_NAME), "R0");
  EXPECT_EQ(Text(dr->recipients[1].props, mapi::PR_DISPLAY_NAME), "R7");
}

// A held message whose first round could not be reported: its rows count as reported in the message
// list, but their outcomes are in the envelope's file; the last round reports them, then the envelope goes.
TEST_F(DeliveryReportsTest, AHeldMessagesUnwrittenEarlierReportsComeWithItsLastRound) {
  Prepare({kPageFailed, kPageSent});
  ASSERT_EQ(KeepPageOutcomes(record_, false), S_OK);  // as the failed first round left them
  record_.Recipients[0]->Status = kPageAlreadyReported;
  ReportFinishedEnvelope(record_, OutOfHours());
  const std::vector<mapi::MessageData> spool = Submitted();
  const mapi::MessageData* ndr = Report(spool, "REPORT.IPM.NOTE.NDR");
  ASSERT_NE(ndr, nullptr);
  ASSERT_EQ(ndr->recipients.size(), 1u);
  EXPECT_EQ(Text(ndr->recipients[0].props, mapi::PR_DISPLAY_NAME), "R0");
  EXPECT_EQ(Long(ndr->recipients[0].props, mapi::PR_NDR_DIAG_CODE), kPageFailed);
  EXPECT_NE(Report(spool, "REPORT.IPM.NOTE.DR"), nullptr);
  EXPECT_TRUE(KeptOutcomes().empty()) << "finished: deleted from MTS-OUT";
  EXPECT_FALSE(IsEnvelopeTaken(record_.EntryId));
}

TEST_F(DeliveryReportsTest, OnlyDelayedOrReportedRecipientsGetNoReport) {
  Finish({kPageDelayed, kPageAlreadyReported});
  EXPECT_TRUE(Submitted().empty());
}

TEST_F(DeliveryReportsTest, AllMessagedGetOnlyADeliveryReport) {
  Finish({kPageSent, kPageSent});
  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 1u);
  EXPECT_EQ(Text(spool[0].props, mapi::PR_MESSAGE_CLASS), "REPORT.IPM.NOTE.DR");
  EXPECT_EQ(spool[0].recipients.size(), 2u);
}

TEST_F(DeliveryReportsTest, NoDeliveryReportUnlessTheSenderAskedForIt) {
  Finish({kPageSent, kPageFailed}, {false});
  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 1u);
  EXPECT_EQ(Text(spool[0].props, mapi::PR_MESSAGE_CLASS), "REPORT.IPM.NOTE.NDR");
}

}  // namespace
