/*
 * Tests the call list from address to queued call: how page texts are composed and counted, which
 * pages share a call, which worker operation gets a call, and how calls and messages are freed in
 * either order. Most tests build a message with MakeMessage, pass it to AddCalls and then read the
 * recipients' statuses and the queue. Time comes from a fake clock and the work file hooks only
 * record message ids, so results depend on neither the real time nor real work files.
 */
#include "QVNXGateway/flow/call_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "QVNXGateway/flow/tests/flow_test_support.h"
#include "common/device/fallback_chain.h"
#include "platform/base/files.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace {

using flow_test::LocalTime;

// Slash-separated fields: the kind, the access list, the PIN, then baud and password (both empty
// here), page length and, two fields on, pages per call. The last two are delivery hour masks with
// every bit set. The 0 for pages per call sets no cap: three such pages share a call below.
constexpr const char* kSnpp = "A/SNPP:paging.example.com:444/1234///0/0/0/ffffff/ffffff";

// The caller must keep the message alive while it reads recipients through queued pages, because
// the pages only point at them. New recipients start as pending, which AddCalls needs to take them
// up.
std::unique_ptr<MessageRecord> MakeMessage(const std::vector<std::string>& addresses, std::string text = "Hello") {
  auto m = std::make_unique<MessageRecord>();
  m->Text = std::move(text);
  m->NumericText = "5551212";
  m->From = "Ann";
  m->SenderName = "Ann";
  m->Subject = "Sub";
  m->Body = "hi";
  for (size_t i = 0; i < addresses.size(); ++i) {
    auto r = std::make_unique<RecipientRecord>();
    r->Index = static_cast<int32_t>(i);
    r->DeviceAddress = addresses[i];
    r->DisplayName = "R" + std::to_string(i);
    m->Recipients.push_back(std::move(r));
  }
  return m;
}

// Member order matters: calls_ comes last, so it is built after idFile_ and destroyed before the
// vectors its hooks write to.
class CallListTest : public ::testing::Test {
 protected:
  CallListTest() {
    CallListHooks hooks;
    hooks.WriteWorkFile = [this](const PageRecord& p) { written_.push_back(p.MessageId); };
    hooks.CloseWorkFile = [this](const PageRecord& p) { closed_.push_back(p.MessageId); };
    calls_.SetHooks(hooks);
    calls_.SetCounterDirectory(nullptr);
  }

  std::string Add(MessageRecord& m) {
    // The old content shows that AddCalls replaces the id list even when it adds nothing;
    // otherwise "stale" would turn up in the results that expect an empty string.
    std::string ids = "stale";
    calls_.AddCalls("", "", &m, ids);
    return ids;
  }

  // The pointers are used after the visit has ended, so a test must not read a result again once
  // one of its calls is deleted.
  std::vector<const CallRecord*> Queue() {
    std::vector<const CallRecord*> calls;
    calls_.VisitCalls([&](const CallRecord& c) { calls.push_back(&c); });
    return calls;
  }

  qvnx::testing::TempRoot root_;
  // The zone has no summer time, so the fixed local times below do not shift with the change of
  // clocks in March.
  flow_test::ScopedTimeZone tz_{"EST5"};
  qvnx::sync::FakeClock clock_{LocalTime(2024, 3, 5, 12, 0)};  // a Tuesday
  qvnx::sync::ScopedClock scoped_{&clock_};
  std::filesystem::path idFile_ = root_.path() / "MessageID.dat";
  std::vector<int32_t> written_;
  std::vector<int32_t> closed_;
  CallList calls_{idFile_};
};

// With length 80 a cut looks at the first 77 characters. In `words` the last blank there is at 69,
// so 70 characters go: 199, 129, 59 left, three pages. Without blanks, 157 leaves exactly 80 after
// one cut and makes two pages, while 158 leaves 81 and needs a third. With the counter, 78 becomes
// 83; the only blank is the one in "XXX- ", so the first page takes just those 5 characters and
// the 78 left fill the second.
TEST_F(CallListTest, CountPages) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += (i ? " " : "") + std::string("abcdefghi");
  ASSERT_EQ(words.size(), 199u);
  calls_.SetMaxPages(7);
  struct Row {
    std::string text;
    int32_t length;
    int32_t features;
    int32_t want;
  } rows[] = {
      {"", 80, 0, 1},
      {words, 80, 0, 3},
      {std::string(80, 'x'), 80, 0, 1},
      {std::string(78, 'x'), 80, 0, 1},
      {std::string(78, 'x'), 80, 1, 2},  // "XXX- " counts too
      {std::string(81, 'x'), 80, 0, 2},  // no blank: cut at 77
      {std::string(157, 'x'), 80, 0, 2},
      {std::string(158, 'x'), 80, 0, 3},
      {"abcd", 3, 0, 7},  // no progress: the maximum pages
      {"abcd", 0, 0, 7},
      {std::string(1000, 'x'), 10, 0, 7},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(calls_.CountPages(r.text, r.length, r.features), r.want) << r.text.size() << "@" << r.length;
  }
  calls_.SetMaxPages(0);
  EXPECT_EQ(calls_.CountPages("abcd", 3, 0), 1);  // ends at once, not never
}

// Feature bits 2, 4 and 8 choose sender, subject and body, so 10 is sender and body. Without any
// of them the message's ready text is used; bit 1 is the counter bit and adds no part, as the row
// with 4 | 1 shows. "From Ann Msg:" has 13 characters, so a skip of 13 leaves "Hello", while 18 is
// the whole length and skips nothing.
TEST_F(CallListTest, ComposePageText) {
  struct Row {
    const char* label;
    int32_t alphanumeric;
    int32_t features;
    const char* pins;
    const char* password;
    int32_t skip;
    const char* want;
    const char* passwordAfter;
  } rows[] = {
      {"alpha text", 1, 0, "1234", "", 0, "From Ann Msg:Hello", ""},
      {"from and body", 1, 10, "1234", "", 0, "From Ann Msg:hi", ""},
      {"body alone", 1, 8, "1234", "", 0, "hi", ""},
      {"from and subject", 1, 6, "1234", "", 0, "From Ann Sub: Sub", ""},
      {"subject alone", 1, 4 | 1, "1234", "", 0, "Sub: Sub", ""},
      {"PIN list ending in M skips", 1, 0, "1234M", "", 13, "Hello", ""},
      {"skip not below the length", 1, 0, "1234M", "", 18, "From Ann Msg:Hello", ""},
      {"numeric call", 0, 10, "1234M", "", 13, "5551212", ""},
      {"password N", 1, 0, "1234", "N", 0, "5551212", ""},
      {"password n", 1, 8, "1234", "n", 0, "5551212", ""},
      {"other password", 1, 0, "1234", "NN", 0, "From Ann Msg:Hello", "NN"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // No recipients are needed, as ComposePageText reads only the text fields of the message.
    auto m = MakeMessage({}, "From Ann Msg:Hello");
    m->SkipLength = r.skip;
    CallRecord call;
    PageRecord page;
    call.Alphanumeric = r.alphanumeric;
    call.Password = r.password;
    page.Features = r.features;
    page.PinList = r.pins;
    calls_.ComposePageText(*m, call, page);
    EXPECT_EQ(page.Text, r.want);
    // The password is compared as a whole: "N" or "n" is an order for numeric text and is cleared
    // from the call, while "NN" stays as a real password.
    EXPECT_EQ(call.Password, r.passwordAfter);
  }
}

TEST_F(CallListTest, PagesJoinAFreeCallOfTheSameChain) {
  auto first = MakeMessage({kSnpp});
  auto second = MakeMessage({kSnpp, kSnpp});
  EXPECT_EQ(Add(*first), "1");
  EXPECT_EQ(Add(*second), "2;3");
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  ASSERT_EQ(queue[0]->Pages.size(), 3u);
  EXPECT_EQ(queue[0]->Pages[0]->MessageId, 1);
  EXPECT_EQ(queue[0]->Pages[2]->MessageId, 3);
  EXPECT_EQ(queue[0]->Pages[1]->Recipient, second->Recipients[0].get());
  // Page and recipient point at each other, and the page's status pointer leads to the cell inside
  // the recipient, so what is written through the page shows up in the message.
  EXPECT_EQ(second->Recipients[0]->Page, queue[0]->Pages[1].get());
  EXPECT_EQ(queue[0]->Pages[1]->Status, &second->Recipients[0]->Status);
  EXPECT_EQ(queue[0]->Pages[1]->Message, second.get());
  EXPECT_EQ(written_, (std::vector<int32_t>{1, 2, 3}));

  // Once taken, the call takes no further page: the next one opens a new call.
  CallRecord* taken = calls_.GetNextSNPPCall();
  ASSERT_NE(taken, nullptr);
  // The test marks the call by hand. From then on AddCalls and GetNextSNPPCall both pass over it,
  // although its chain still matches.
  taken->Taken = 1;
  auto third = MakeMessage({kSnpp});
  Add(*third);
  ASSERT_EQ(Queue().size(), 2u);
  EXPECT_EQ(Queue()[1]->Pages.size(), 1u);
  EXPECT_EQ(calls_.GetNextSNPPCall(), Queue()[1]);
}

// Two messages with one recipient each go in one after the other; `calls` is 1 when the second
// page joined the first one's call. In the rows with 100 characters the first page counts as two
// (77 and 23 characters), so a cap of 2 is already used up and a cap of 3 has room for one more.
TEST_F(CallListTest, WhichPagesShareACall) {
  struct Row {
    const char* label;
    std::string first;
    std::string firstText;
    std::string second;
    std::string secondText;
    size_t calls;
  } rows[] = {
      {"numeric never shares", "N/5551234/1////0/ffffff/ffffff", "1", "N/5551234/1////0/ffffff/ffffff", "2", 2},
      {"other chain", kSnpp, "a", "A/SNPP:other.example.com:444/1234///0/0/0", "b", 2},
      {"other password", "A/SNPP:h:444/1///0/0/0", "a", "A/SNPP:h:444/1//pw/0/0/0", "b", 2},
      {"other page length", "A/SNPP:h:444/1///100/0/0", "a", "A/SNPP:h:444/1///120/0/0", "b", 2},
      {"other baud", "A/SNPP:h:444/1/300//0/0/0", "a", "A/SNPP:h:444/1/1200//0/0/0", "b", 2},
      {"other PINs share", "A/SNPP:h:444/1///0/0/0", "a", "A/SNPP:h:444/2///0/0/0", "b", 1},
      {"alphanumeric and numeric", "A/5551234/1/300//20/0/0", "a", "N/5551234/1////0/ffffff/ffffff", "b", 2},
      // Pages per call 2: a call holding a page of 2 pages at page length 80 has no room for one more.
      {"pages per call full", "A/TAP:5551234::::80/1///80/0/2", std::string(100, 'x'),
       "A/TAP:5551234::::80/1///80/0/2", "short", 2},
      {"pages per call room", "A/TAP:5551234::::80/1///80/0/3", std::string(100, 'x'),
       "A/TAP:5551234::::80/1///80/0/3", "short", 1},
      // Page length 0 counts every page as the maximum pages.
      {"page length unset", "A/SNPP:h:444/1///0/0/5", "a", "A/SNPP:h:444/1///0/0/5", "b", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // A new list for each row, so that no call of an earlier row can be joined.
    CallList calls(idFile_);
    calls.SetCounterDirectory(nullptr);
    // Declared after the list and so destroyed before it: each row also frees messages whose pages
    // are still queued.
    auto one = MakeMessage({r.first}, r.firstText);
    auto two = MakeMessage({r.second}, r.secondText);
    std::string ids;
    calls.AddCalls("", "", one.get(), ids);
    calls.AddCalls("", "", two.get(), ids);
    EXPECT_EQ(calls.GetCallCount(), static_cast<int32_t>(r.calls));
    EXPECT_EQ(one->Recipients[0]->Status.load(), kPagePending);
    EXPECT_EQ(two->Recipients[0]->Status.load(), kPagePending);
  }
}

TEST_F(CallListTest, InvalidAddressesAndClosedHoursGetNoCall) {
  // The last address differs from the hours in kSnpp only by the cleared lowest bit of the second
  // mask. That closes it at the Sunday time set below, while kSnpp stays open.
  auto m = MakeMessage({"X/whatever", kSnpp, "A/x/y/z", "A/SNPP:h:444/1///0/0/0/ffffff/fffffe"});
  clock_.SetNow(LocalTime(2024, 3, 10, 0, 30));  // Sunday 00:30
  // Ids are used up by position, 1 to 4 for the four recipients, but only the second one gets a
  // call and so appears in the list.
  EXPECT_EQ(Add(*m), "2");
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPageInvalidAddress);
  EXPECT_EQ(m->Recipients[1]->Status.load(), kPagePending);
  EXPECT_EQ(m->Recipients[2]->Status.load(), kPageInvalidAddress);
  EXPECT_EQ(m->Recipients[3]->Status.load(), kPageOutsideHours);
  EXPECT_EQ(m->Recipients[0]->Page, nullptr);
  EXPECT_EQ(m->Recipients[3]->Page, nullptr);
  EXPECT_EQ(calls_.GetCallCount(), 1);
  EXPECT_EQ(written_, std::vector<int32_t>{2});
  // Every pending recipient used up an id.
  auto next = MakeMessage({kSnpp});
  EXPECT_EQ(Add(*next), "5");
  // Recipients that are not pending are left alone.
  next->Recipients[0]->Status = kPageSent;
  EXPECT_EQ(Add(*next), "");
}

// An entry with ":" that names no protocol is no number to dial, and an SMPP password longer than SMPP
// allows could never be bound with: the address is invalid and no call (a TAP call dialling the digits
// found in the entry, a bind bound to fail) is made.
TEST_F(CallListTest, EntriesThatCannotBeUsedMakeTheAddressInvalid) {
  // The two passwords have nine and eight characters. The SMPP password field holds nine octets
  // including the closing NUL, so eight is the longest that fits.
  auto m = MakeMessage({"A/FOO:1:2:pw/1///0/0/0", "A/S MPP:h:2775:u:pw::/1///0/0/0",
                        "A/SMPP:h:2775:u:123456789::/1///0/0/0", "A/SMPP:h:2775:u:12345678::/1///0/0/0"});
  Add(*m);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m->Recipients[i]->Status.load(), kPageInvalidAddress) << i;
  EXPECT_EQ(m->Recipients[3]->Status.load(), kPagePending);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]->Chain, std::vector<std::string>{"SMPP:h:2775:u:12345678::"});
}

TEST_F(CallListTest, AnAccessListLongerThanTheLimitIsAnInvalidAddress) {
  // Builds a list of exactly `entries` entries: h0 is there from the start and the loop adds h1
  // and up.
  auto address = [](size_t entries) {
    std::string list = "SNPP:h0:444";
    for (size_t i = 1; i < entries; ++i) list += ";SNPP:h" + std::to_string(i) + ":444";
    return "A/" + list + "/1///0/0/0/ffffff/ffffff";
  };
  auto m = MakeMessage({address(device::kMaxAccessEntries), address(device::kMaxAccessEntries + 1), address(30000)});
  Add(*m);
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPagePending);
  EXPECT_EQ(m->Recipients[1]->Status.load(), kPageInvalidAddress);
  EXPECT_EQ(m->Recipients[2]->Status.load(), kPageInvalidAddress);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]->Chain.size(), device::kMaxAccessEntries);
}

TEST_F(CallListTest, MessageIdFile) {
  std::filesystem::path path = root_.path() / "ids" / "MessageID.dat";
  std::filesystem::create_directories(path.parent_path());
  // The length is given because the zero bytes would otherwise end the string after its first
  // character. The file is four bytes, lowest first, and holds the next id to hand out, so taking
  // 41 leaves 42 (2a) behind.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(path, std::string("\x29\x00\x00\x00", 4)));  // 41
  {
    CallList calls(path);
    EXPECT_EQ(calls.NextMessageID(), 41);
  }
  std::string bytes;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, std::string("\x2a\x00\x00\x00", 4));

  std::filesystem::path fresh = root_.path() / "ids" / "new.dat";
  CallList calls(fresh);
  // Read before any id is taken: the constructor itself creates the file with 1.
  ASSERT_TRUE(qvnx::base::ReadWholeFile(fresh, bytes));
  EXPECT_EQ(bytes, std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(calls.NextMessageID(), 1);
  EXPECT_EQ(calls.NextMessageID(), 2);

  // A file that is too short starts at 1; one that cannot be written keeps counting in memory.
  std::filesystem::path shortFile = root_.path() / "ids" / "short.dat";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(shortFile, "ab"));
  EXPECT_EQ(CallList(shortFile).NextMessageID(), 1);
  CallList lost(root_.path() / "missing-dir" / "MessageID.dat");
  EXPECT_EQ(lost.NextMessageID(), 1);
  EXPECT_EQ(lost.NextMessageID(), 2);
}

TEST_F(CallListTest, NextCallByProtocol) {
  struct Row {
    const char* entry;
    const char* next;  // which operation returns it
  } rows[] = {
      {"SNPP:h", "SNPP"}, {"SMPP:h", "SMPP"}, {"SMTP:a", "SMTP"}, {"WCTP:h", "WCTP"},
      {"SNPP:", "modem"}, {"TAP:5551234", "modem"}, {"DTMF:5551234", "modem"}, {"COM2", "modem"},
      {"snpp:h", "SNPP"},  // the protocol word is read without regard to case
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    CallList calls(idFile_);
    calls.SetCounterDirectory(nullptr);
    auto m = MakeMessage({std::string("A/") + r.entry + "/1///0/0/0"});
    std::string ids;
    calls.AddCalls("", "", m.get(), ids);
    // All five operations are asked about the same untaken call, so a row fails both when the
    // right one misses it and when another one returns it too.
    std::map<std::string, CallRecord*> got = {
        {"SNPP", calls.GetNextSNPPCall()}, {"SMPP", calls.GetNextSMPPCall()}, {"SMTP", calls.GetNextSMTPCall()},
        {"WCTP", calls.GetNextWCTPCall()}, {"modem", calls.GetNextModemCall()}};
    for (const auto& [name, call] : got) EXPECT_EQ(call != nullptr, name == r.next) << name;
  }

  // Taken calls and calls whose index lies past their chain are passed over.
  auto m = MakeMessage({kSnpp, "A/SNPP:b:444/1///0/0/0"});
  Add(*m);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  CallRecord* first = calls_.GetNextSNPPCall();
  ASSERT_EQ(first, queue[0]);
  first->Taken = 1;
  CallRecord* second = calls_.GetNextSNPPCall();
  ASSERT_EQ(second, queue[1]);
  // The chain has a single entry, so index 1 is past its end and leaves no entry to match a
  // protocol.
  second->ChainIndex = 1;
  EXPECT_EQ(calls_.GetNextSNPPCall(), nullptr);
  first->Taken = 0;
  EXPECT_EQ(calls_.GetNextSNPPCall(), first);
}

// A TAP entry carries number, line settings, password, pages per call and page length. These
// values are expected in the call once GetNextModemCall has returned it, although the address left
// its own fields empty or 0.
TEST_F(CallListTest, ModemCallsGetTheirEntryValuesAndAreMatchedByThem) {
  const std::string tap = "TAP:5551234:2400,8,N,1:pw:3:120";
  auto m = MakeMessage({"A/" + tap + ";DTMF:5559876:4:2:#/1///0/0/0"});
  Add(*m);
  CallRecord* call = calls_.GetNextModemCall();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Address, "5551234");
  EXPECT_EQ(call->PageLength, 120);
  EXPECT_EQ(call->Baud, 2400);
  EXPECT_EQ(call->DataBits, 8);
  EXPECT_EQ(call->Parity, 0);
  EXPECT_EQ(call->StopBits, 0);
  EXPECT_EQ(call->Password, "pw");
  EXPECT_EQ(call->MaxPagesPerCall, 3);

  // The loaded values decide which pages join: a page with the old values opens a new call, one with
  // the loaded values joins.
  const std::string list = tap + ";DTMF:5559876:4:2:#";
  // This page still has no baud and no password, which no longer match the loaded 2400 and "pw".
  auto old = MakeMessage({"A/" + list + "/1///0/0/0"});
  auto same = MakeMessage({"A/" + list + "/2/2400/pw/0/0/3"});
  Add(*old);
  Add(*same);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0]->Pages.size(), 2u);
  EXPECT_EQ(queue[1]->Pages.size(), 1u);

  call->ChainIndex = 1;  // the worker moved it on to the DTMF entry
  call->Taken = 1;
  // With the other call taken, only the first can be returned. The cast is needed because Queue
  // hands out const pointers.
  const_cast<CallRecord*>(queue[1])->Taken = 1;
  call->Taken = 0;
  // ChainIndex was changed directly, so the DTMF values must be loaded by this very request,
  // replacing the 2400 baud and 8 data bits of the TAP entry.
  ASSERT_EQ(calls_.GetNextModemCall(), call);
  EXPECT_EQ(call->Baud, 300);
  EXPECT_EQ(call->DataBits, 7);
  EXPECT_EQ(call->Parity, 2);
  EXPECT_EQ(call->DtmfPauseAfterDial, 4);
  EXPECT_EQ(call->DtmfPauseAfterPin, 2);
  EXPECT_EQ(call->DtmfSeparator, "#");
}

TEST_F(CallListTest, DialRuleOnTheCallAddress) {
  auto m = MakeMessage({"A/5551234567/1/300//0/0/0", "A/COM2/1/300//0/0/0"});
  std::string ids;
  calls_.AddCalls("9", "555", m.get(), ids);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  // The leading "555" is removed and "9" put in front: 5551234567 becomes 91234567. A port name is
  // not a number and stays as it is.
  EXPECT_EQ(queue[0]->Address, "91234567");
  EXPECT_EQ(queue[1]->Address, "COM2");
}

TEST_F(CallListTest, DeleteCallUnlinksItsPagesAndClosesTheirWorkFiles) {
  auto m = MakeMessage({kSnpp, kSnpp});
  Add(*m);
  CallRecord* call = calls_.GetNextSNPPCall();
  ASSERT_NE(call, nullptr);
  calls_.DeleteCall(call);
  EXPECT_EQ(calls_.GetCallCount(), 0);
  EXPECT_EQ(closed_, (std::vector<int32_t>{1, 2}));
  // The call owns its pages, and each page's destructor clears the pointer its recipient holds.
  EXPECT_EQ(m->Recipients[0]->Page, nullptr);
  EXPECT_EQ(m->Recipients[1]->Page, nullptr);
  // Deleting no call must be accepted.
  calls_.DeleteCall(nullptr);
}

TEST_F(CallListTest, FreeingAMessageFirstClearsThePagePointers) {
  auto m = MakeMessage({kSnpp});
  Add(*m);
  // The page belongs to the queued call, so it outlives the message and can still be read after
  // the reset.
  const PageRecord* page = Queue().at(0)->Pages.at(0).get();
  m.reset();
  EXPECT_EQ(page->Recipient, nullptr);
  EXPECT_EQ(page->Status, nullptr);
  EXPECT_EQ(page->PageCount, nullptr);
  EXPECT_EQ(page->Message, nullptr);
}

TEST_F(CallListTest, BusyListFailsTheOperation) {
  auto m = MakeMessage({kSnpp, kSnpp});
  // The lock does not let its own holder in again, so one thread is enough to play the busy list.
  ASSERT_TRUE(calls_.Lock());
  EXPECT_EQ(Add(*m), "");
  EXPECT_EQ(calls_.GetNextSNPPCall(), nullptr);
  calls_.Unlock();
  // The pending recipients are delayed, so the message completion holds and retries them; no id used.
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPageDelayed);
  EXPECT_EQ(calls_.GetCallCount(), 0);
  // AddCalls leaves delayed recipients alone, so they must be pending again before the second try.
  m->Recipients[0]->Status = kPagePending;
  m->Recipients[1]->Status = kPagePending;
  EXPECT_EQ(Add(*m), "1;2");

  // A call deleted while the list is busy is parked: its pages are let go at once, the call is freed
  // by the next operation that gets the lock, and no worker or page finds it meanwhile.
  CallRecord* call = calls_.GetNextSNPPCall();
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(calls_.Lock());
  calls_.DeleteCall(call);
  calls_.Unlock();
  EXPECT_EQ(m->Recipients[0]->Page, nullptr);
  EXPECT_EQ(closed_, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(calls_.GetNextSNPPCall(), nullptr);
  // Its chain equals that of the parked call, so it would have joined there if AddCalls could
  // still see that call.
  auto next = MakeMessage({kSnpp});
  Add(*next);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]->Pages.size(), 1u);
}

}  // namespace
