/*
 * Tests the list of claim checks, which groups claims by access entry into providers and hands a
 * provider out when its next check is due. Each test moves a fake clock to a fixed offset, adds
 * claims and looks at what is still found, purged or handed out. Claims are shared pointers, so
 * one already fetched outlives its removal from the list; provider pointers belong to the list.
 */
#include "QVNXGateway/flow/claim_check_list.h"

#include <gtest/gtest.h>

#include "platform/sync/clock.h"

namespace {

constexpr time_t kNoon = 1710000000;  // any fixed time

class ClaimCheckListTest : public ::testing::Test {
 protected:
  void Add(const std::string& id, const std::string& entry, int32_t report = 0) {
    list_.AddClaim(id, "1234", entry, "[EX:/o=Org/cn=ann]", "Pager", "A/SNPP:h/1234///0/0/0", report);
  }
  // Counts from kNoon and not from the last setting, so the clock can also go back. The 12:01 in
  // the comments below is kNoon + 60.
  void At(int64_t seconds) { clock_.SetNow(kNoon + seconds); }

  qvnx::sync::FakeClock clock_{kNoon};
  qvnx::sync::ScopedClock scoped_{&clock_};
  ClaimCheckList list_;
};

TEST_F(ClaimCheckListTest, ClaimsLiveAnHourUnlessDoneOrTheirProviderIsBusy) {
  Add("a", "SNPP:h");
  Add("b", "SNPP:h");
  std::shared_ptr<ClaimCheck> b = list_.FindClaim("SNPP:h", "b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Expiry, kNoon + 3600);
  EXPECT_EQ(b->Pin, "1234");
  EXPECT_EQ(b->SentTo, "Pager");

  b->Done = 1;
  // One second before expiry: the purge takes "b" because it is done, not because of its age.
  At(3599);
  list_.PurgeClaims();
  EXPECT_NE(list_.FindClaim("SNPP:h", "a"), nullptr);
  EXPECT_EQ(list_.FindClaim("SNPP:h", "b"), nullptr);
  EXPECT_EQ(b->ClaimId, "b");  // the holder's reference stays valid after the purge

  // A busy provider keeps its claims, even expired ones.
  At(3600);
  At(-1);
  ClaimProvider* provider = list_.GetNextSNPPProvider();
  ASSERT_EQ(provider, nullptr);  // not due before 12:01
  At(61);
  provider = list_.GetNextSNPPProvider();
  ASSERT_NE(provider, nullptr);
  provider->Busy = 1;
  // A claim counts as expired at exactly 3600 seconds, so only Busy keeps this one.
  At(3600);
  list_.PurgeClaims();
  EXPECT_NE(list_.FindClaim("SNPP:h", "a"), nullptr);
  EXPECT_EQ(list_.GetProviderCount(), 1u);
  provider->Busy = 0;
  list_.PurgeClaims();
  EXPECT_EQ(list_.FindClaim("SNPP:h", "a"), nullptr);
  EXPECT_EQ(list_.GetProviderCount(), 0u);  // removed in the same purge
}

TEST_F(ClaimCheckListTest, ProvidersAreHandedOutInTurnWhenDue) {
  Add("1", "SNPP:one");
  Add("2", "SNPP:two");
  Add("3", "WCTP:w");
  Add("4", "SMPP:s");
  At(60);
  EXPECT_EQ(list_.GetNextSNPPProvider(), nullptr);  // strictly later than 12:01
  At(61);
  ClaimProvider* one = list_.GetNextSNPPProvider();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->AccessEntry, "SNPP:one");
  // The next check moves on 60 seconds from the old due time, not from now, which would give 121.
  EXPECT_EQ(one->NextCheck, kNoon + 120);
  ClaimProvider* two = list_.GetNextSNPPProvider();
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->AccessEntry, "SNPP:two");
  EXPECT_EQ(list_.GetNextSNPPProvider(), nullptr);
  ClaimProvider* wctp = list_.GetNextWCTPProvider();
  ASSERT_NE(wctp, nullptr);
  EXPECT_EQ(wctp->AccessEntry, "WCTP:w");
  EXPECT_EQ(list_.GetNextWCTPProvider(), nullptr);

  // A provider that fell behind is due again at once until it has caught up.
  At(10 * 60 + 1);
  EXPECT_EQ(list_.GetNextSNPPProvider(), one);
  EXPECT_EQ(list_.GetNextSNPPProvider(), two);
  EXPECT_EQ(list_.GetNextSNPPProvider(), one);
  one->Busy = 1;
  EXPECT_EQ(list_.GetNextSNPPProvider(), two);

  // SMPP providers are never handed out; a bare "SNPP:" entry is no SNPP provider.
  Add("5", "SNPP:");
  At(3000);
  // The bound only stops an endless loop: with "one" busy, "two" moves from 240 to 3000 in 46
  // steps, and then nothing is due.
  for (int i = 0; i < 100; ++i) {
    ClaimProvider* p = list_.GetNextSNPPProvider();
    if (p == nullptr) break;
    EXPECT_NE(p->AccessEntry, "SMPP:s");
    EXPECT_NE(p->AccessEntry, "SNPP:");
  }
  std::vector<std::shared_ptr<ClaimCheck>> claims;
  list_.CopyClaims(two, claims);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0], list_.FindClaim("SNPP:two", "2"));
}

// Without an exact match, a claim id read as hexadecimal may equal the decimal id asked for: "ff"
// is found by "255", in either letter case. Zero does not match this way, so "00" is not found by
// "0". An exact match wins even when it stands later in the list.
TEST_F(ClaimCheckListTest, FindClaimPrefersAnExactMatch) {
  struct Row {
    std::vector<std::string> ids;  // claims of "SMPP:s", in order
    std::string id;
    std::string want;  // "" for none
  } rows[] = {
      {{"ff"}, "255", "ff"},
      {{"0"}, "0", "0"},
      {{"00"}, "0", ""},
      {{"ff", "255"}, "255", "255"},
      {{"1f", "FF"}, "255", "FF"},
      {{"ff"}, "ff", "ff"},
      {{"x"}, "y", ""},
  };
  for (const Row& r : rows) {
    ClaimCheckList list;
    for (const std::string& id : r.ids) {
      list.AddClaim(id, "", "SMPP:s", "", "", "", 1);
      // The same ids under another provider must not be returned for this one.
      list.AddClaim(id, "", "SMPP:other", "", "", "", 1);
    }
    std::shared_ptr<ClaimCheck> got = list.FindClaim("SMPP:s", r.id);
    EXPECT_EQ(got ? got->ClaimId : std::string(), r.want) << r.id;
    EXPECT_EQ(list.FindClaim("SMPP:t", r.id), nullptr);
  }
}

TEST_F(ClaimCheckListTest, OpenClaimsLeaveOutDoneAndExpiredOnes) {
  Add("done", "SNPP:h");
  Add("old", "WCTP:w");
  At(1800);
  Add("busy", "SNPP:h");
  Add("receipt", "SMPP:s", 1);
  list_.FindClaim("SNPP:h", "done")->Done = 1;
  At(61);
  ClaimProvider* busy = list_.GetNextSNPPProvider();
  ASSERT_NE(busy, nullptr);
  busy->Busy = 1;  // a provider being asked still leaves its claims open
  // "old" expires right now, while "busy" and "receipt", added at 1800, live until 5400.
  At(3600);
  std::vector<std::pair<std::string, std::string>> open;
  for (const OpenClaim& c : list_.OpenClaims()) open.emplace_back(c.AccessEntry, c.Claim->ClaimId);
  // The order is not that of adding: "SMPP:s" came last and stands first.
  EXPECT_EQ(open, (std::vector<std::pair<std::string, std::string>>{{"SMPP:s", "receipt"}, {"SNPP:h", "busy"}}));
}

TEST_F(ClaimCheckListTest, DeleteAllAndBusyList) {
  Add("a", "SNPP:h");
  std::shared_ptr<ClaimCheck> kept = list_.FindClaim("SNPP:h", "a");
  list_.DeleteAll();
  EXPECT_EQ(list_.GetProviderCount(), 0u);
  EXPECT_EQ(kept->ClaimId, "a");

  ASSERT_TRUE(list_.Lock());
  Add("b", "SNPP:h");  // dropped: the list stayed busy
  EXPECT_EQ(list_.FindClaim("SNPP:h", "b"), nullptr);
  list_.Unlock();
  // Checked after the unlock, since a lookup made while the list is held does not prove that the
  // claim was dropped.
  EXPECT_EQ(list_.GetProviderCount(), 0u);
}

}  // namespace
