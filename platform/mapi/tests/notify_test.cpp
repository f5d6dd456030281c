// New-mail notifications on MTS-OUT, for envelopes dropped by qvnx-mta and saved in this process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/base/files.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/new_mail_watch.h"
#include "platform/mapi/tests/gateway_fixture.h"
#include "platform/mapi/tests/mta_tool.h"
#include "platform/sync/event.h"

namespace qvnx::mapi::testing {
namespace {

// Each test starts with a sink already advised on MTS-OUT. The sink is called on another thread,
// so it shares `seen_` with the test under `mu_` and signals `arrived_` once the batch is stored.
class NotifyTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(HrAllocAdviseSink(
                  [this](void* context, const std::vector<Notification>& n) -> uint32_t {
                    EXPECT_EQ(context, this);
                    std::lock_guard<std::mutex> lock(mu_);
                    seen_.insert(seen_.end(), n.begin(), n.end());
                    // Set comes after the insert, so a test woken by the event finds the batch in
                    // `seen_`.
                    arrived_.Set();
                    return 0;
                  },
                  this, sink_),
              S_OK);
    PropList ids;
    // The folder's id is taken from the store's own property, as Advise needs an entry id and not
    // a folder name.
    ASSERT_EQ(store_->GetProps({PR_GW_MTSOUT_ENTRYID}, 0, ids), S_OK);
    mts_out_id_ = ids[0].s;
    ASSERT_EQ(store_->Advise(mts_out_id_, fnevNewMail, sink_, connection_), S_OK);
  }

  // Waits up to a second for the next batch and returns everything seen so far.
  std::vector<Notification> NextBatch() {
    // The result of the wait is ignored: after a timeout the list is simply empty and the caller's
    // size check fails. Batches that arrive before the call are returned together.
    arrived_.Wait(1000);
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Notification> got = std::move(seen_);
    // A moved-from vector has no specified content, so it is emptied before the sink appends to it
    // again.
    seen_.clear();
    return got;
  }

  std::mutex mu_;
  std::vector<Notification> seen_;
  // Auto reset lets one wait use up the signal, so the next call waits for a new batch.
  sync::Event arrived_{sync::ResetMode::kAuto};
  std::shared_ptr<AdviseSink> sink_;
  EntryId mts_out_id_;
  uint32_t connection_ = 0;
};

TEST_F(NotifyTest, DropByTheToolIsSeenWithinASecond) {
  std::string file = WriteDescription(root_.path(), "env.txt",
                                      "[envelope]\nsubject = ping\n[recipient]\nname = P\naddress = PAGE:1\n");
  ToolResult r = RunMta("drop " + file);
  ASSERT_EQ(r.status, 0);
  std::string id = FirstLine(r.out);
  std::vector<Notification> got = NextBatch();
  ASSERT_EQ(got.size(), 1u) << "no notification within a second of the drop";
  EXPECT_EQ(got[0].event_type, fnevNewMail);
  // The expected id is put together from the folder name and the id printed by the other process,
  // so the two must agree on how a message is named.
  EXPECT_EQ(got[0].entry_id, MakeStoreEntryId({StoreObjectKind::kMessage, "MTS-OUT", id}));
  EXPECT_EQ(got[0].parent_id, mts_out_id_);
  EXPECT_EQ(got[0].message_class, "ENVELOPE.IPM");
  // By the time the notification arrives the message must be complete enough to open.
  EXPECT_NE(OpenMessage(got[0].entry_id), nullptr);
}

TEST_F(NotifyTest, OnlyNewMessagesOfTheWatchedFolderAreNewMail) {
  auto first = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  std::vector<Notification> got = NextBatch();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].entry_id, first->entry_id());

  // Saving a known envelope again, a message in MTS-IN and a deletion are not new mail: the next
  // batch holds only the message that follows them.
  ASSERT_EQ(first->SetProps({PropValue::String(PR_SUBJECT, "changed")}), S_OK);
  ASSERT_EQ(first->SaveChanges(0), S_OK);
  SavedMessage(*mts_in_, {PropValue::String(PR_MESSAGE_CLASS, "REPORT.IPM.NOTE.NDR")});
  ASSERT_EQ(mts_out_->DeleteMessages({first->entry_id()}, 0), S_OK);
  auto second = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  // If one of the three changes were reported, this batch would hold more than one entry, or the
  // wrong one when it arrived first. That is why both the size and the id are checked.
  got = NextBatch();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].entry_id, second->entry_id());
}

TEST_F(NotifyTest, AfterTheWatchQueueOverflowedTheFolderIsLookedAtAgain) {
  // A sink that holds the watch's thread on its first batch, so that the kernel's queue overflows.
  sync::Event holding(sync::ResetMode::kManual), release(sync::ResetMode::kManual);
  std::mutex mu;
  std::vector<EntryId> seen;
  std::shared_ptr<AdviseSink> sink;
  // The lambda uses the test's local events, mutex and vector by reference, so the watch must end
  // before they do. Both events are manual: once `release` is set, later batches pass without
  // stopping. The 30 second limit frees the thread if the test ends early.
  ASSERT_EQ(HrAllocAdviseSink(
                [&](void*, const std::vector<Notification>& batch) -> uint32_t {
                  holding.Set();
                  release.Wait(30000);
                  std::lock_guard<std::mutex> lock(mu);
                  for (const Notification& n : batch) seen.push_back(n.entry_id);
                  return 0;
                },
                nullptr, sink),
            S_OK);
  std::unique_ptr<NewMailWatch> watch;
  // This watch is started directly, beside the one the fixture has through Advise, so only this
  // one is held up.
  ASSERT_EQ(NewMailWatch::Start(kMtsOutFolder, sink, watch), S_OK);
  auto first = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  // The flood may start only when the thread is known to be stuck in the sink; otherwise it could
  // keep emptying the queue.
  ASSERT_TRUE(holding.Wait(10000));

  // More events than the queue holds (two names alternate, so the kernel does not merge them).
  std::string limit;
  ASSERT_TRUE(base::ReadWholeFile("/proc/sys/fs/inotify/max_queued_events", limit));
  const std::filesystem::path folder = FolderFiles(kMtsOutFolder).Directory();
  const std::string names[] = {(folder / "a.txt").string(), (folder / "b.txt").string()};
  // The loop includes the limit itself, so a limit of 16384 gives 16385 rounds, one more than the
  // queue has places. Neither name is that of a message, so the files can't be taken for mail.
  for (long i = 0; i <= std::stol(limit); ++i) ::close(::open(names[i % 2].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  // The queue is full at this point, so this message has no event of its own and can be found only
  // by looking through the folder.
  auto lost = SavedMessage(*mts_out_, {PropValue::String(PR_MESSAGE_CLASS, "ENVELOPE.IPM")});
  release.Set();

  auto seenLost = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return std::find(seen.begin(), seen.end(), lost->entry_id()) != seen.end();
  };
  // Polls for up to 500 times 10 ms, about five seconds, since `holding` stays set and can't
  // announce a second batch.
  for (int i = 0; i < 500 && !seenLost(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(seenLost()) << "the message saved while the queue overflowed is new mail";
  // The watch is ended before `mu` is taken, because the sink locks the same mutex.
  watch.reset();
  std::lock_guard<std::mutex> lock(mu);
  // Looking through the folder again meets the first message too, so the watch has to remember
  // what it has already reported.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), first->entry_id()), 1) << "a known message is not new again";
}

// The use count shows who holds the sink: the fixture and the store make 2. The two refused Advise
// calls must not add a reference, or the count after Unadvise would not be 1.
TEST_F(NotifyTest, UnadviseReleasesTheSink) {
  EXPECT_EQ(sink_.use_count(), 2) << "the store holds its own reference";
  uint32_t other = 0;
  EXPECT_EQ(store_->Advise(mts_out_id_, 0x4 /* fnevObjectCreated */, sink_, other), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(store_->Advise("junk", fnevNewMail, sink_, other), MAPI_E_NOT_FOUND);
  ASSERT_EQ(store_->Unadvise(connection_), S_OK);
  EXPECT_EQ(sink_.use_count(), 1);
  // A connection number is good for one Unadvise; the second finds nothing to release.
  EXPECT_EQ(store_->Unadvise(connection_), MAPI_E_NOT_FOUND);
}

}  // namespace
}  // namespace qvnx::mapi::testing
