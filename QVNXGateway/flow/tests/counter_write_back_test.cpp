/*
 * Follows a counter through the call list with a fake directory and a fake clock. AddCalls looks
 * up the recipient's DirectoryName and gives the page a counter, sending the page increments it
 * through the page's pointer, and WriteBackCounters stores the changed record once no call is
 * queued. The last test covers the text edit on its own, without the fixture.
 */
#include <gtest/gtest.h>

#include <map>

#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/tests/flow_test_support.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace {

using flow_test::LocalTime;

// Features 1: the device gets a counter. Weekday hours only from 09:00.
constexpr const char* kCounted = "A/SNPP:h:444/1///0/1/0/fffe00/ffffff";

// Devices by name: the record and the object's name; the writes in order.
class FakeDirectory : public CounterDirectory {
 public:
  int GetExtensionData(const std::string& name, std::string& record, std::string& dn) override {
    // Counted before the lookup, so searches that find nothing show up too.
    ++searches;
    auto it = records.find(name);
    // On 0 both output strings are left as they were.
    if (it == records.end()) return 0;
    record = it->second;
    dn = "CN=" + name + ",CN=Users,DC=quorvane,DC=test";
    return 1;
  }
  void WriteExtensionData(const std::string& dn, const std::string& record) override {
    // Only noted: records keeps its old text, so a later lookup would read the old counter again.
    writes.emplace_back(dn, record);
  }

  std::map<std::string, std::string> records;
  std::vector<std::pair<std::string, std::string>> writes;
  int searches = 0;
};

class CounterTest : public ::testing::Test {
 protected:
  CounterTest() { calls_.SetCounterDirectory(&directory_); }

  // AddCalls gets a plain pointer and the message is returned to the test, which can then look at
  // the page made for its recipient.
  std::unique_ptr<MessageRecord> Add(const std::string& name, const char* address = kCounted) {
    auto m = std::make_unique<MessageRecord>();
    m->Text = "hello";
    auto r = std::make_unique<RecipientRecord>();
    r->DeviceAddress = address;
    r->DirectoryName = name;
    m->Recipients.push_back(std::move(r));
    std::string ids;
    calls_.AddCalls("", "", m.get(), ids);
    return m;
  }

  // Plays the engine (a numbered page sent advances the counter) and the worker (deletes the call).
  void SendAll() {
    while (CallRecord* call = calls_.GetNextSNPPCall()) {
      for (auto& page : call->Pages) {
        // Pages without the counter feature have a null Counter.
        if (page->Counter != nullptr) ++*page->Counter;
      }
      calls_.DeleteCall(call);
    }
  }

  qvnx::testing::TempRoot root_;
  flow_test::ScopedTimeZone tz_{"EST5"};
  qvnx::sync::FakeClock clock_{LocalTime(2024, 3, 5, 12, 0)};
  qvnx::sync::ScopedClock scoped_{&clock_};
  // Declared before calls_ and so destroyed after it, because calls_ works through a pointer to
  // it.
  FakeDirectory directory_;
  CallList calls_{root_.path() / "MessageID.dat"};
};

TEST_F(CounterTest, SentPageAdvancesTheCounterThatIsWrittenBack) {
  directory_.records["Pager Seven"] = "QVNXRD:p/a/7/x";
  auto m = Add("Pager Seven");
  ASSERT_NE(m->Recipients[0]->Page, nullptr);
  EXPECT_EQ(*m->Recipients[0]->Page->Counter, 7);
  EXPECT_EQ(m->Recipients[0]->Page->Features & 1, 1);
  calls_.WriteBackCounters();  // a call is queued: nothing is written yet
  EXPECT_TRUE(directory_.writes.empty());
  SendAll();
  calls_.WriteBackCounters();
  ASSERT_EQ(directory_.writes.size(), 1u);
  EXPECT_EQ(directory_.writes[0].first, "CN=Pager Seven,CN=Users,DC=quorvane,DC=test");
  EXPECT_EQ(directory_.writes[0].second, "QVNXRD:p/a/8/x");
  // A written counter leaves the write-back list, so the second call below has nothing to write.
  EXPECT_EQ(calls_.GetWriteBackCount(), 0u);
  calls_.WriteBackCounters();
  EXPECT_EQ(directory_.writes.size(), 1u);
}

// Both pages are queued before any write-back, so each reads the stored 7 into a counter of its
// own. Sending makes each of them 8, and the same text is written twice; the second page does not
// get 8 and end at 9.
TEST_F(CounterTest, PagesOfOneQueueEachReadTheStoredCounter) {
  directory_.records["Pager Seven"] = "QVNXRD:p/a/7/x";
  auto one = Add("Pager Seven");
  auto two = Add("Pager Seven");
  EXPECT_EQ(*one->Recipients[0]->Page->Counter, 7);
  EXPECT_EQ(*two->Recipients[0]->Page->Counter, 7);
  EXPECT_NE(one->Recipients[0]->Page->Counter, two->Recipients[0]->Page->Counter);
  SendAll();
  calls_.WriteBackCounters();
  ASSERT_EQ(directory_.writes.size(), 2u);
  EXPECT_EQ(directory_.writes[0].second, "QVNXRD:p/a/8/x");
  EXPECT_EQ(directory_.writes[1].second, "QVNXRD:p/a/8/x");
}

TEST_F(CounterTest, PagesWithoutACounter) {
  struct Row {
    const char* label;
    const char* record;  // nullptr: no object found
    const char* name;
  } rows[] = {
      {"no object", nullptr, "Nobody"},
      {"no slash after the counter", "QVNXRD:p/a/7", "Pager"},
      {"no directory name", "QVNXRD:p/a/7/x", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    directory_.records.clear();
    // Without an entry the fake directory answers 0, as for an unknown name.
    if (r.record != nullptr) directory_.records[r.name] = r.record;
    auto m = Add(r.name);
    ASSERT_NE(m->Recipients[0]->Page, nullptr);
    EXPECT_EQ(m->Recipients[0]->Page->Counter, nullptr);
    // The address asks for a counter, but the page's feature bit is cleared when none could be
    // read, so the page goes out unnumbered.
    EXPECT_EQ(m->Recipients[0]->Page->Features & 1, 0);
    SendAll();
    calls_.WriteBackCounters();
    EXPECT_TRUE(directory_.writes.empty());
  }
  // A device without the counter feature is not looked up.
  directory_.searches = 0;
  // Here the feature field, the middle of "0/0/0", is 0.
  Add("Pager", "A/SNPP:h:444/1///0/0/0");
  EXPECT_EQ(directory_.searches, 0);
}

TEST_F(CounterTest, PageOutsideItsHoursStillWritesItsCounterBack) {
  directory_.records["Pager Seven"] = "QVNXRD:p/a/7/x";
  // Mask fffe00 has bits 9 to 23 set, one bit an hour, so the hour 8 is closed.
  clock_.SetNow(LocalTime(2024, 3, 5, 8, 0));  // before 09:00 on a Tuesday
  auto m = Add("Pager Seven");
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPageOutsideHours);
  EXPECT_EQ(calls_.GetCallCount(), 0);
  // The counter was read and listed for write-back although the page got no call. Nobody sent it,
  // so the unchanged 7 is written below.
  EXPECT_EQ(calls_.GetWriteBackCount(), 1u);
  calls_.WriteBackCounters();
  ASSERT_EQ(directory_.writes.size(), 1u);
  EXPECT_EQ(directory_.writes[0].second, "QVNXRD:p/a/7/x");
}

// The counter is the third field between slashes and needs a slash after it, while the fields
// before it may be empty. A record that ends right after the number, or has another prefix, gives
// 0 and is left untouched.
TEST(DeviceRecordCounter, SetKeepsEverythingButTheCounter) {
  struct Row {
    const char* record;
    int32_t counter;
    int result;
    const char* want;
  } rows[] = {
      {"QVNXRD:p/a/7/x", 8, 1, "QVNXRD:p/a/8/x"},
      {"QVNXRD:p/a/7/x/y/z", 1000, 1, "QVNXRD:p/a/1000/x/y/z"},
      {"QVNXRD://5/", -1, 1, "QVNXRD://-1/"},
      {"QVNXRD:p/a/7", 8, 0, "QVNXRD:p/a/7"},
      {"QVNXRX:p/a/7/x", 8, 0, "QVNXRX:p/a/7/x"},
  };
  for (const Row& r : rows) {
    std::string record = r.record;
    // The record is edited in place, so a longer number such as 1000 must shift the rest of the
    // text and not overwrite it.
    EXPECT_EQ(CallList::SetDeviceRecordCounter(record, r.counter), r.result) << r.record;
    EXPECT_EQ(record, r.want);
  }
}

}  // namespace
