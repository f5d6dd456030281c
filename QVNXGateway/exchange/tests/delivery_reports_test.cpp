// The reports of a finished message: which recipient gets which report, with which code and text.

#include "QVNXGateway/exchange/delivery_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QVNXGateway/exchange/tests/exchange_fixture.h"
#include "QVNXGateway/flow/message_record.h"
#include "QVNXGateway/flow/page_status.h"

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
    for (size_t i = 0; i < statuses.size(); ++i) {
      if (statuses[i] == kNoRecord) continue;
      auto r = std::make_unique<RecipientRecord>();
      r->Index = static_cast<int32_t>(i);
      r->Status = statuses[i];
      record_.Recipients.push_back(std::move(r));
    }
    return SendDeliveryReports(record_, [](const MessageRecord&, int32_t index) {
      return "asleep until row " + std::to_string(index);
    });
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

TEST_F(DeliveryReportsTest, AReportThatCannotBeWrittenFailsWithAnEventNamingTheMessage) {
  record_.Subject = "Disk alarm";
  // The transfer agent's spool, where reports are written, cannot take a file.
  const std::filesystem::path spool = mapi::FolderFiles(mapi::kSubmittedFolder).Directory();
  std::filesystem::remove_all(spool);
  { std::ofstream(spool) << "not a folder"; }
  EXPECT_TRUE(FAILED(Finish({kPageSent, kPageFailed})));
  std::filesystem::remove(spool);
  EXPECT_TRUE(Submitted().empty());
  EXPECT_NE(Events().find("The reports of the message \"Disk alarm\" could not be written"), std::string::npos)
      << Events();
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
