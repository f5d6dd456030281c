// A batch of MTS-OUT rows against the gateway's objects: an envelope that cannot be paged is answered
// with a non-delivery report and an event saying why (a full store disk among the reasons), and is
// deleted only once that report is written; an envelope that was taken stays in MTS-OUT until its reports
// are written and is not taken twice, nor when reports are off and it cannot be deleted; an envelope
// whose reports failed is reported from the outcomes kept with it and not paged again; a directory that
// does not answer keeps envelopes waiting with one event per outage; a message file that cannot be read
// is moved aside with one event, beside any set aside before under the same id.

#include "QVNXGateway/intake/mts_out_batch.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "QVNXGateway/exchange/finished_envelopes.h"
#include "QVNXGateway/exchange/tests/exchange_fixture.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/flow/page_status.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/intake/envelopes_in_flight.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/eventlog/eventlog.h"
#include "platform/mapi/entry_ids.h"

namespace {

using namespace exchange_testing;
using mapi::PropValue;

const std::string kDeviceDn = "/o=Org/ou=Site/cn=Recipients/cn=pager1";

class MtsOutBatchTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    AddUser("Pager One", "pager1", {"QVNX:A/SMTP:5551212@sms.example"});
    ASSERT_EQ(CreateGatewayObjects(kExchangeMode, "SRV1"), S_OK);
  }

  void TearDown() override {
    DestroyGatewayObjects();
    ReleaseDispatchLock();
    ResetProcessStateForTest();
    ExchangeTest::TearDown();
  }

  // An envelope in MTS-OUT whose original is "Disk alarm" from Ann (or from no one), with these recipient
  // rows.
  std::shared_ptr<mapi::Message> Envelope(const mapi::AdrList& rows, bool fromAnn = true) {
    std::shared_ptr<mapi::Message> envelope =
        SavedMessage(*mts_out_, {PropValue::String(mapi::PR_MESSAGE_CLASS, "ENVELOPE.IPM.NOTE")});
    int32_t number = 0;
    std::shared_ptr<mapi::Attach> attachment;
    std::shared_ptr<mapi::Message> original;
    EXPECT_EQ(envelope->CreateAttach(0, number, attachment), S_OK);
    EXPECT_EQ(attachment->SetProps({PropValue::Long(mapi::PR_ATTACH_METHOD, mapi::ATTACH_EMBEDDED_MSG)}), S_OK);
    EXPECT_EQ(attachment->OpenProperty(mapi::PR_ATTACH_DATA_OBJ, mapi::MAPI_CREATE | mapi::MAPI_MODIFY, original),
              S_OK);
    mapi::PropList props = {PropValue::String(mapi::PR_MESSAGE_CLASS, "IPM.NOTE"),
                            PropValue::String(mapi::PR_NORMALIZED_SUBJECT, "Disk alarm")};
    if (fromAnn) {
      props.push_back(PropValue::String(mapi::PR_SENDER_NAME, "Ann"));
      props.push_back(PropValue::Binary(mapi::PR_SENDER_ENTRYID, "id-Ann"));
    }
    EXPECT_EQ(original->SetProps(props), S_OK);
    EXPECT_EQ(original->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    EXPECT_EQ(attachment->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    if (!rows.empty()) {
      EXPECT_EQ(envelope->ModifyRecipients(0, rows), S_OK);
    }
    EXPECT_EQ(envelope->SaveChanges(mapi::KEEP_OPEN_READWRITE), S_OK);
    return envelope;
  }

  static mapi::PropList DeviceRow() {
    return {PropValue::String(mapi::PR_DISPLAY_NAME, "Pager One"), PropValue::String(mapi::PR_ADDRTYPE, "EX"),
            PropValue::String(mapi::PR_EMAIL_ADDRESS, kDeviceDn),
            PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeDirectoryEntryId(mapi::DT_MAILUSER, kDeviceDn)),
            PropValue::Bool(mapi::PR_RESPONSIBILITY, true), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)};
  }
  // A device row whose sender asked for a delivery report, as a failed report leaves it: with its page's
  // outcome kept on the row (none: kPagePending).
  static mapi::PropList ReportedDeviceRow(int32_t outcome) {
    mapi::PropList row = DeviceRow();
    row.push_back(PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, true));
    if (outcome != kPagePending) row.push_back(PropValue::Long(mapi::PR_PAGE_OUTCOME, outcome));
    return row;
  }
  // The number of recipients of each report class in the spool.
  static std::map<std::string, size_t> ReportRecipients() {
    std::map<std::string, size_t> out;
    for (const mapi::MessageData& report : Submitted()) {
      out[Text(report.props, mapi::PR_MESSAGE_CLASS)] += report.recipients.size();
    }
    return out;
  }
  // The same as the intake saves it: a one-off address of the gateway's type.
  static mapi::PropList OneOffDeviceRow(int32_t outcome) {
    const std::string address = "A/SMTP:5551212@sms.example";
    return {PropValue::String(mapi::PR_DISPLAY_NAME, "Pager One"), PropValue::String(mapi::PR_ADDRTYPE, "QVNX"),
            PropValue::String(mapi::PR_EMAIL_ADDRESS, address),
            PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeOneOffEntryId({"Pager One", "QVNX", address, false})),
            PropValue::Bool(mapi::PR_RESPONSIBILITY, true), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1),
            PropValue::Bool(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, true),
            PropValue::Long(mapi::PR_PAGE_OUTCOME, outcome)};
  }
  static mapi::PropList UnknownDeviceRow() {
    const std::string dn = "/o=Org/ou=Site/cn=Recipients/cn=gone";
    return {PropValue::String(mapi::PR_DISPLAY_NAME, "Gone"), PropValue::String(mapi::PR_ADDRTYPE, "EX"),
            PropValue::String(mapi::PR_EMAIL_ADDRESS, dn),
            PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeDirectoryEntryId(mapi::DT_MAILUSER, dn)),
            PropValue::Bool(mapi::PR_RESPONSIBILITY, true), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)};
  }
  static mapi::PropList MailRow() {
    return {PropValue::String(mapi::PR_DISPLAY_NAME, "Mail"), PropValue::String(mapi::PR_ADDRTYPE, "SMTP"),
            PropValue::String(mapi::PR_EMAIL_ADDRESS, "x@example.com"),
            PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeOneOffEntryId({"Mail", "SMTP", "x@example.com", false})),
            PropValue::Bool(mapi::PR_RESPONSIBILITY, true), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)};
  }
  static mapi::PropList RowWithoutAddress() {
    return {PropValue::String(mapi::PR_DISPLAY_NAME, "Nobody"), PropValue::String(mapi::PR_ADDRTYPE, "EX"),
            PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)};
  }

  static void RunBatch(const std::vector<mapi::EntryId>& ids) {
    NewMailHandlerBlock block;
    for (const mapi::EntryId& id : ids) block.rows.push_back({PropValue::Binary(mapi::PR_ENTRYID, id)});
    ProcessMtsOutBatch(block);
  }

  // Replaces the transfer agent's spool, where reports are written, by a file (a store that takes no
  // more files), and back.
  static void BlockReports(bool blocked) {
    const std::filesystem::path spool = mapi::FolderFiles(mapi::kSubmittedFolder).Directory();
    if (blocked) {
      std::filesystem::remove_all(spool);
      std::ofstream(spool) << "full";
    } else if (std::filesystem::is_regular_file(spool)) {
      std::filesystem::remove(spool);
    }
  }
};

TEST_F(MtsOutBatchTest, AnEnvelopeThatCannotBePagedIsAnsweredAndExplained) {
  struct Case {
    const char* label;
    mapi::AdrList rows;
    bool reportsBlocked;
    size_t reports;     // non-delivery reports submitted
    bool leftInMtsOut;  // the envelope stays for the next pass
    const char* event;
    bool fromAnn = true;
  } cases[] = {
      {"no recipient rows", {}, false, 0, false, "it has no recipient rows; it is deleted without a report."},
      {"a row without an address", {DeviceRow(), RowWithoutAddress()}, false, 1, false,
       "a recipient row has no address; its recipients get a non-delivery report (code 15)."},
      {"no row for this gateway", {MailRow()}, false, 1, false,
       "none of its recipients could be resolved to a device of this gateway"},
      {"no such directory entry", {UnknownDeviceRow()}, false, 1, false,
       "none of its recipients could be resolved to a device of this gateway"},
      {"report cannot be written", {RowWithoutAddress()}, true, 0, true,
       "its non-delivery report could not be written"},
      {"no sender to report to", {MailRow()}, false, 0, false,
       "none of its recipients could be resolved to a device of this gateway; it has no sender to report to, and "
       "is deleted.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(mapi::FolderFiles(mapi::kSubmittedFolder).DeleteAll(), S_OK);
    const size_t eventsBefore = Events().size();
    const mapi::EntryId id = Envelope(c.rows, c.fromAnn)->entry_id();
    BlockReports(c.reportsBlocked);
    RunBatch({id});
    BlockReports(false);

    const std::vector<mapi::MessageData> spool = Submitted();
    EXPECT_EQ(spool.size(), c.reports);
    for (const mapi::MessageData& ndr : spool) {
      EXPECT_EQ(Text(ndr.props, mapi::PR_MESSAGE_CLASS), "REPORT.IPM.NOTE.NDR");
      for (const auto& r : ndr.recipients) EXPECT_EQ(Long(r.props, mapi::PR_NDR_DIAG_CODE), 15);
    }
    EXPECT_EQ(OpenMessage(id) != nullptr, c.leftInMtsOut);
    const std::string events = Events().substr(eventsBefore);
    EXPECT_NE(events.find(c.fromAnn ? "The envelope \"Disk alarm\" from Ann cannot be paged: "
                                    : "The envelope \"Disk alarm\" cannot be paged: "),
              std::string::npos)
        << events;
    EXPECT_NE(events.find(c.event), std::string::npos) << events;
    if (c.leftInMtsOut) {
      ASSERT_EQ(mts_out_->DeleteMessages({id}, 0), S_OK);
    }
  }
}

TEST_F(MtsOutBatchTest, ATakenEnvelopeStaysInMtsOutUntilItsReportsAreWrittenAndIsTakenOnce) {
  const mapi::EntryId id = Envelope({DeviceRow()})->entry_id();
  RunBatch({id});
  EXPECT_TRUE(IsEnvelopeTaken(id));
  EXPECT_NE(OpenMessage(id), nullptr) << "deleted before its reports were written";

  MessageList* messages = GetMessageList();
  ASSERT_NE(messages, nullptr);
  RunBatch({id});
  EXPECT_LE(messages->GetMessageCount() + messages->GetHeldCount(), 1u) << "taken twice";

  EXPECT_EQ(FinishTakenEnvelope(id), S_OK);
  EXPECT_FALSE(IsEnvelopeTaken(id));
  EXPECT_EQ(OpenMessage(id), nullptr);
}

// A directory that does not answer is no reason to refuse: the envelope waits in MTS-OUT, one event per
// outage says so (not one per pass), and the envelope is taken once the directory answers.
TEST_F(MtsOutBatchTest, AnEnvelopeWaitsInMtsOutWhileTheDirectoryDoesNotAnswer) {
  const std::string waiting = "; envelopes wait in MTS-OUT and are taken once it answers again.";
  auto count = [](const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  };
  const size_t eventsBefore = Events().size();
  const mapi::EntryId first = Envelope({DeviceRow()})->entry_id();
  source_->FailNextCalls(1000, mapi::MAPI_E_END_OF_SESSION);
  RunBatch({first});
  RunBatch({first});  // a later pass in the same outage
  EXPECT_NE(OpenMessage(first), nullptr) << "refused while the directory was away";
  EXPECT_FALSE(IsEnvelopeTaken(first));
  EXPECT_TRUE(Submitted().empty()) << "a non-delivery report";
  std::string events = Events().substr(eventsBefore);
  EXPECT_EQ(count(events, waiting), 1u) << events;
  EXPECT_EQ(events.find("cannot be paged"), std::string::npos) << events;

  source_->FailNextCalls(0, S_OK);
  RunBatch({first});
  EXPECT_TRUE(IsEnvelopeTaken(first)) << Events().substr(eventsBefore);

  // The next outage is told again; an envelope whose reports wait for the directory (its pages' outcomes
  // kept) is part of it, not an event of its own at every pass.
  const mapi::EntryId second = Envelope({DeviceRow()})->entry_id();
  const mapi::EntryId reportOnly = Envelope({OneOffDeviceRow(kPageSent)})->entry_id();
  source_->FailNextCalls(1000, mapi::MAPI_E_END_OF_SESSION);
  RunBatch({second});
  RunBatch({reportOnly});
  RunBatch({reportOnly});
  source_->FailNextCalls(0, S_OK);
  events = Events().substr(eventsBefore);
  EXPECT_EQ(count(events, waiting), 2u) << events;
  EXPECT_EQ(events.find("could not be written"), std::string::npos) << events;
  EXPECT_NE(OpenMessage(second), nullptr);
  EXPECT_NE(OpenMessage(reportOnly), nullptr);
  EXPECT_TRUE(Submitted().empty());
  RunBatch({reportOnly});
  EXPECT_EQ(OpenMessage(reportOnly), nullptr) << Events().substr(eventsBefore);
  EXPECT_EQ(Submitted().size(), 1u);
}

// An envelope whose reports could not be written comes back with the outcome of each page on its rows:
// its reports are written from them and those pages are not sent again.
TEST_F(MtsOutBatchTest, PagesWithAKeptOutcomeAreReportedFromItAndNotSentAgain) {
  MessageList* messages = GetMessageList();
  ASSERT_NE(messages, nullptr);
  const mapi::EntryId known = Envelope({ReportedDeviceRow(kPageSent), ReportedDeviceRow(kPageFailed)})->entry_id();
  RunBatch({known});
  EXPECT_EQ(messages->GetMessageCount() + messages->GetHeldCount(), 0u) << "paged again";
  EXPECT_EQ(ReportRecipients(), (std::map<std::string, size_t>{{"REPORT.IPM.NOTE.DR", 1}, {"REPORT.IPM.NOTE.NDR", 1}}));
  EXPECT_EQ(OpenMessage(known), nullptr) << "finished envelopes leave MTS-OUT";
  EXPECT_FALSE(IsEnvelopeTaken(known));

  // A row without an outcome is handed to the call list (which finds this device address incomplete:
  // status 32); the one with an outcome is not, nor logged again, and is reported as delivered.
  ASSERT_EQ(mapi::FolderFiles(mapi::kSubmittedFolder).DeleteAll(), S_OK);
  std::vector<int32_t> logged;  // the statuses of the result lines (a reported row has none)
  MessageListHooks hooks;
  hooks.LogMessage = [&logged](const MessageRecord& m) {
    for (const auto& r : m.Recipients) {
      if (r->Status.load() != kPageAlreadyReported) logged.push_back(r->Status.load());
    }
  };
  hooks.SendDeliveryReports = [messages](const MessageRecord& m) {
    (void)ReportFinishedEnvelope(m, OutOfHoursTextOf(*messages));
  };
  messages->SetHooks(hooks);
  const mapi::EntryId mixed = Envelope({ReportedDeviceRow(kPageSent), ReportedDeviceRow(kPagePending)})->entry_id();
  RunBatch({mixed});
  EXPECT_EQ(OpenMessage(mixed), nullptr) << Events();
  EXPECT_EQ(ReportRecipients(), (std::map<std::string, size_t>{{"REPORT.IPM.NOTE.DR", 1}, {"REPORT.IPM.NOTE.NDR", 1}}));
  EXPECT_EQ(logged, std::vector<int32_t>{kPageInvalidAddress});
}

TEST_F(MtsOutBatchTest, AMessageThatCannotBeReadIsMovedAsideWithOneEvent) {
  std::string tooDeep = "QVNX-MAPI 1\n";
  for (int level = 0; level <= mapi::kMaxEmbeddingDepth; ++level) tooDeep += "attachment 0\nembedded\n";
  struct Case {
    const char* label;
    std::string file;
  } cases[] = {
      {"not a message file", "\x01garbage\n"},
      {"nested too deep", tooDeep},
  };
  // Both cases use one message id (as files copied in by hand may): the second is set aside beside the
  // first, which is kept.
  const std::string messageId = mapi::FolderFiles::NewMessageId();
  std::vector<std::string> setAside;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = messageId + ".msg";
    setAside.push_back(c.file);
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(mapi::FolderFiles(mapi::kMtsOutFolder).Directory() / name, c.file));
    const mapi::EntryId id = mapi::MakeStoreEntryId({mapi::StoreObjectKind::kMessage, std::string(mapi::kMtsOutFolder),
                                                     messageId});
    const size_t eventsBefore = Events().size();
    RunBatch({id});
    RunBatch({id});  // a later pass
    const std::string events = Events().substr(eventsBefore);
    const std::string event = "Unable to read message " + messageId + " of MTS-OUT (error 0x8004011b); it is moved to ";
    EXPECT_NE(events.find(event), std::string::npos) << events;
    EXPECT_EQ(events.find(event), events.rfind(event)) << "one event:\n" << events;
    EXPECT_FALSE(mapi::FolderFiles(mapi::kMtsOutFolder).Exists(messageId));
  }
  for (size_t i = 0; i < setAside.size(); ++i) {
    const std::string name = messageId + (i == 0 ? "" : "." + std::to_string(i + 1)) + ".msg";
    std::string kept;
    EXPECT_TRUE(qvnx::base::ReadWholeFile(mapi::UnreadableDirectory() / name, kept)) << name;
    EXPECT_EQ(kept, setAside[i]) << name;
  }
}

// Mounts a small file system over the gateway store, for the calling thread only (a mount namespace of
// its own), and fills it: the store's disk is full. Needs the right to mount (root).
class FullStoreDisk {
 public:
  FullStoreDisk() : store_(qvnx::base::RootSubdirectory("mapi/store", true)) {
    if (::unshare(CLONE_NEWNS) != 0) return;
    // Nothing mounted here may reach the other namespaces.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    mounted_ = ::mount("tmpfs", store_.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
  }
  ~FullStoreDisk() {
    if (mounted_) ::umount2(store_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes the room left.
  void Fill() {
    std::ofstream filler(store_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }

 private:
  std::filesystem::path store_;
  bool mounted_ = false;
};

TEST_F(MtsOutBatchTest, AnEnvelopeThatCannotBeSavedOnAFullDiskSaysSo) {
  FullStoreDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root: " << std::strerror(errno);
  const mapi::EntryId id = Envelope({DeviceRow()})->entry_id();
  disk.Fill();
  const size_t eventsBefore = Events().size();
  RunBatch({id});
  const std::string events = Events().substr(eventsBefore);
  EXPECT_NE(events.find("The envelope \"Disk alarm\" from Ann cannot be paged: the disk of the gateway store is full; "
                        "its non-delivery report could not be written (error 0x8004010d), so it stays in MTS-OUT."),
            std::string::npos)
      << events;
  EXPECT_EQ(events.find("could be resolved"), std::string::npos) << events;
  EXPECT_NE(OpenMessage(id), nullptr);
}

// Keeps the events and counts the envelopes handed to the message list (the trace written after their
// recipients were saved). At the first of them the lock file of MTS-OUT becomes a directory, so that
// deleting from MTS-OUT fails until Mend.
// Makes the deletes of MTS-OUT fail (its lock file turned into a directory) from the first event that
// `trigger` picks on; counts the events it picks.
class DeletesFailAfter : public qvnx::eventlog::EventSink {
 public:
  explicit DeletesFailAfter(std::function<bool(const qvnx::eventlog::EventRecord&)> trigger)
      : trigger_(std::move(trigger)) {
    qvnx::eventlog::SetSinkForTest(this);
  }
  ~DeletesFailAfter() override {
    qvnx::eventlog::SetSinkForTest(nullptr);
    Mend();
  }
  void Write(const qvnx::eventlog::EventRecord& record) override {
    if (trigger_(record) && ++taken_ == 1) {
      std::filesystem::remove(Lock());
      std::filesystem::create_directory(Lock());
    }
    texts_ += record.text + "\n";
  }
  void Mend() {
    if (std::filesystem::is_directory(Lock())) std::filesystem::remove(Lock());
  }
  int taken() const { return taken_; }
  const std::string& texts() const { return texts_; }

 private:
  static std::filesystem::path Lock() { return mapi::FolderFiles(mapi::kMtsOutFolder).Directory() / ".lock"; }
  std::function<bool(const qvnx::eventlog::EventRecord&)> trigger_;
  int taken_ = 0;
  std::string texts_;
};

TEST_F(MtsOutBatchTest, WithoutReportsAnEnvelopeThatCannotBeDeletedIsNotTakenAgain) {
  GatewayConfiguration settings = Configuration();
  settings.SendNdrOnFailure = false;
  SetConfigurationForTest(settings);
  const mapi::EntryId id = Envelope({DeviceRow()})->entry_id();
  const uint32_t mask = GetDebugMask();
  SetDebugMask(kTraceService);
  DeletesFailAfter deletesFail([](const qvnx::eventlog::EventRecord& r) {
    return !r.strings.empty() && r.strings[0] == "MTSOUT5";
  });
  RunBatch({id});
  deletesFail.Mend();
  EXPECT_NE(OpenMessage(id), nullptr) << "the delete was to fail";
  RunBatch({id});  // a later pass
  SetDebugMask(mask);
  EXPECT_EQ(deletesFail.taken(), 1) << "taken again";
  EXPECT_NE(deletesFail.texts().find("A finished envelope could not be deleted from MTS-OUT"), std::string::npos)
      << deletesFail.texts();
}

// An envelope refused without a report whose delete fails is answered once, not again at every pass.
TEST_F(MtsOutBatchTest, ARefusedEnvelopeThatCannotBeDeletedIsAnsweredOnce) {
  const mapi::EntryId id = Envelope({})->entry_id();
  DeletesFailAfter deletesFail([](const qvnx::eventlog::EventRecord& r) {
    return r.text.find("cannot be paged") != std::string::npos;
  });
  RunBatch({id});
  deletesFail.Mend();
  EXPECT_NE(OpenMessage(id), nullptr) << "the delete was to fail";
  RunBatch({id});  // a later pass
  EXPECT_EQ(deletesFail.taken(), 1) << deletesFail.texts();
}

}  // namespace
