// Several writers at once: threads of this process and qvnx-mta processes beside them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/base/strings.h"
#include "platform/mapi/file_lock.h"
#include "platform/mapi/folder_files.h"
#include "platform/mapi/tests/gateway_fixture.h"
#include "platform/mapi/tests/mta_tool.h"

namespace qvnx::mapi::testing {
namespace {

using ConcurrencyTest = GatewayTest;

// Mixes threads that create messages through the store with threads that each run the tool as a
// separate process, then counts what is in the folder. The expected total is 4 * 25 + 2 * 8 = 116.
TEST_F(ConcurrencyTest, ThreadsAndToolProcessesLoseNoMessage) {
  constexpr int kThreads = 4, kPerThread = 25, kTools = 2, kPerTool = 8;
  std::string file = WriteDescription(root_.path(), "env.txt", "[envelope]\nsubject = from the tool\n");
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the thread runs; the other captures are
    // references and stay valid until the joins below.
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::shared_ptr<Message> m;
        // The chain stops at the first failing step, so a lost message counts as one failure.
        if (FAILED(mts_out_->CreateMessage(0, m)) ||
            FAILED(m->SetProps({PropValue::String(PR_SUBJECT, base::Format("t%d-%d", t, i))})) ||
            FAILED(m->SaveChanges(0)))
          ++failures;
      }
    });
  }
  for (int p = 0; p < kTools; ++p) {
    workers.emplace_back([&] {
      for (int i = 0; i < kPerTool; ++i)
        if (RunMta("drop " + file).status != 0) ++failures;
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(failures.load(), 0);

  FolderFiles folder(kMtsOutFolder);
  std::vector<std::string> ids;
  ASSERT_EQ(folder.List(ids), S_OK);
  ASSERT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread + kTools * kPerTool));
  // The threads' subjects run from "t0-0" to "t3-24" and are all different, so a set of fewer than
  // 100 means that one message was stored in place of another, even if the number of files is
  // right.
  std::set<std::string> subjects;
  int from_tool = 0;
  for (const std::string& id : ids) {
    MessageData m;
    ASSERT_EQ(folder.Load(id, m), S_OK) << id;
    std::string s = Text(m.props, PR_SUBJECT);
    if (s == "from the tool") ++from_tool;
    else subjects.insert(s);
  }
  EXPECT_EQ(subjects.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(from_tool, kTools * kPerTool);
}

TEST_F(ConcurrencyTest, ReadersNeverSeeHalfAMessage) {
  // The body keeps this length through every save, so a reader can recognise a partly written
  // message by its size alone, whichever letter it meets.
  auto m = SavedMessage(*mts_out_, {PropValue::String(PR_BODY, std::string(200000, 'a'))});
  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    StoreObjectId sid;
    ParseStoreEntryId(m->entry_id(), sid);
    FolderFiles folder(kMtsOutFolder);
    while (!done.load()) {
      MessageData got;
      if (FAILED(folder.Load(sid.message, got))) ++bad_reads;
      else if (Text(got.props, PR_BODY).size() != 200000) ++bad_reads;
    }
  });
  for (int i = 0; i < 40; ++i) {
    // The letters run from 'b' to 'u' and then start again, so each save writes a body different
    // from the one before.
    char c = static_cast<char>('b' + i % 20);
    ASSERT_EQ(m->SetProps({PropValue::String(PR_BODY, std::string(200000, c))}), S_OK);
    ASSERT_EQ(m->SaveChanges(0), S_OK);
  }
  // Set only after the last save, which keeps the reader loading for as long as there are writes
  // to race with.
  done = true;
  reader.join();
  EXPECT_EQ(bad_reads.load(), 0);
}

TEST_F(ConcurrencyTest, SavesRacingADeleteNeverBringTheMessageBack) {
  for (int round = 0; round < 20; ++round) {
    auto original = SavedMessage(*mts_out_, {PropValue::String(PR_SUBJECT, "x")});
    std::vector<std::shared_ptr<Message>> copies;
    // Each saver gets an object of its own, opened while the message still exists; the race is
    // between these open objects and the deletion.
    for (int i = 0; i < 3; ++i) copies.push_back(OpenMessage(original->entry_id()));
    std::atomic<bool> deleted{false};
    std::vector<std::thread> savers;
    for (auto& c : copies) {
      savers.emplace_back([&deleted, c] {
        // Save until the deletion is seen: a save begun after it must be refused.
        for (;;) {
          // Must be read before the save starts. If it were read afterwards, a save that finished
          // just before the deletion could be reported as an error.
          bool was_deleted = deleted.load();
          // KEEP_OPEN_READWRITE keeps the object usable for the next turn of the loop.
          HRESULT hr = c->SaveChanges(KEEP_OPEN_READWRITE);
          if (hr == MAPI_E_NOT_FOUND) return;
          if (FAILED(hr)) ADD_FAILURE() << "save failed: " << std::hex << hr;
          if (was_deleted) {
            ADD_FAILURE() << "a save after the deletion succeeded";
            return;
          }
        }
      });
    }
    // Gives the savers a chance to start before the deletion, but does not guarantee it; the
    // repeated rounds vary the timing.
    std::this_thread::yield();
    ASSERT_EQ(mts_out_->DeleteMessages({original->entry_id()}, 0), S_OK);
    // Set only once DeleteMessages has returned, so a saver that sees true began its save after a
    // completed deletion.
    deleted = true;
    for (std::thread& s : savers) s.join();
    // Checked after the joins, when no save is left that could have written the message again.
    EXPECT_EQ(OpenMessage(original->entry_id()), nullptr) << "round " << round;
  }
}

// New messages are written under a shared lock, side by side; what needs the folder alone (an existing
// message's save, a deletion, the removal of temporaries) takes it exclusively and waits for them all.
// Each row holds its locks through FileLock and probes with a lock of its own that does not wait.
TEST_F(ConcurrencyTest, SharedLocksHoldTogetherAndKeepTheExclusiveOneOut) {
  const std::filesystem::path lock_file = FolderFiles(kMtsOutFolder).Directory() / ".lock";
  struct Row {
    int shared_holders;
    bool exclusive_holder;
    bool exclusive_granted;
    bool shared_granted;
  } rows[] = {
      {0, false, true, true},
      {1, false, false, true},
      {2, false, false, true},
      {0, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.shared_holders << " shared, exclusive held " << r.exclusive_holder);
    // Declared inside the loop, so one row's locks are released before the next row takes its own.
    std::vector<std::unique_ptr<FileLock>> held;
    for (int i = 0; i < r.shared_holders; ++i) {
      held.push_back(std::make_unique<FileLock>(lock_file, FileLock::Mode::kShared));
    }
    if (r.exclusive_holder) held.push_back(std::make_unique<FileLock>(lock_file));
    // Without this check a probe could be granted merely because the lock meant to block it was
    // never taken.
    for (const auto& lock : held) ASSERT_TRUE(lock->held());
    const auto granted = [&](int operation) {
      // flock belongs to the open file description, so a separate open conflicts with the held
      // locks even within this process. LOCK_NB makes a refused probe return at once instead of
      // waiting for a lock this same thread holds.
      const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const bool ok = fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0;
      // Closing drops the probe's lock; otherwise a granted exclusive probe would make the shared
      // probe after it fail.
      if (fd >= 0) ::close(fd);
      return ok;
    };
    EXPECT_EQ(granted(LOCK_EX), r.exclusive_granted);
    EXPECT_EQ(granted(LOCK_SH), r.shared_granted);
  }
}

}  // namespace
}  // namespace qvnx::mapi::testing
