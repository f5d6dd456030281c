// The four classes and their factories through the message-flow seam: the device addresses IMessaging
// builds, the separators it refuses, the queue snapshot and its rows, and what the classes do while the
// service has no message flow.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "QVNXGateway/com/class_factories.h"
#include "QVNXGateway/com/tests/class_test_support.h"
#include "QVNXGateway/com/tests/fake_flow.h"
#include "platform/eventlog/eventlog.h"
#include "tests/support/temp_root.h"

namespace {

// Each row holds a call and the address it must produce. In the last row the empty pin leaves its
// place between the separators, so one slash before it and three after it give four in a row:
// "h:1" + "/" + "" + "///" + "-1".
TEST(Messaging, EachMethodBuildsItsOneOffDeviceAddress) {
  // While it lives, the fake is the message flow that the classes find. It is declared before the
  // object, so the object is released first.
  FakeFlow flow;
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  std::string ids;
  struct Case {
    const char* label;
    std::function<HRESULT()> call;
    std::string want;
  } cases[] = {
      {"SNPP", [&] { return m->SendSNPP("me", "you", "10.0.0.5", "444", 80, "123", "hi", &ids); },
       "A/SNPP:10.0.0.5:444/123///80/0/0/ffffff/ffffff"},
      {"TAP with an empty password",
       [&] { return m->SendTAP("me", "you", "5551234", "2400,8,N,1", "", 3, 80, "7", "hi", &ids); },
       "A/TAP:5551234:2400,8,N,1::3/7///80/0/0/ffffff/ffffff"},
      {"WCTP path stored without its leading slash, inner slashes encoded",
       [&] { return m->SendWCTP("me", "you", "wctp.example", "80", "/wctp/api", 160, "p1", "hi", &ids); },
       "A/WCTP:wctp.example:80:wctp(47)api/p1///160/0/0/ffffff/ffffff"},
      {"SMPP", [&] { return m->SendSMPP("me", "you", "smsc", "2775", "sys", "pw", "VMA", "1234", 160, "447700", "hi", &ids); },
       "A/SMPP:smsc:2775:sys:pw:VMA:1234/447700///160/0/0/ffffff/ffffff"},
      {"negative length formatted as a long", [&] { return m->SendSNPP("", "", "h", "1", -1, "", "", &ids); },
       "A/SNPP:h:1////-1/0/0/ffffff/ffffff"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, since the fake returns the same ids every time and a leftover would
    // hide a call that returned none.
    ids.clear();
    EXPECT_EQ(c.call(), S_OK) << c.label;
    ASSERT_FALSE(flow.Submissions().empty()) << c.label;
    EXPECT_EQ(flow.Submissions().back().address, c.want) << c.label;
    EXPECT_EQ(ids, "41;42") << c.label;
  }
  // The first submission is the SNPP case; it shows that names and message reach the flow beside
  // the address, in the right places.
  FakeFlow::Submission s = flow.Submissions().front();
  EXPECT_EQ(s.from, "me");
  EXPECT_EQ(s.to, "you");
  EXPECT_EQ(s.message, "hi");
}

// Each row puts one separator into one field, so a failure points at a single check. The whole
// table runs against one flow, which must still be empty afterwards.
TEST(Messaging, SeparatorsInAddressFieldsAreRefused) {
  FakeFlow flow;
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  // A marker: a refused call has to leave the caller's string as it was.
  std::string ids = "untouched";
  struct Case {
    const char* label;
    std::function<HRESULT()> call;
  } refused[] = {
      {"':' in an SNPP host adds a field", [&] { return m->SendSNPP("f", "t", "h:1", "444", 80, "1", "m", &ids); }},
      {"';' in a port adds an entry", [&] { return m->SendSNPP("f", "t", "h", "444;TAP:5", 80, "1", "m", &ids); }},
      {"'/' in a port ends the address field", [&] { return m->SendSNPP("f", "t", "h", "444/9", 80, "1", "m", &ids); }},
      {"'|' reads as ':'", [&] { return m->SendSNPP("f", "t", "h|9", "444", 80, "1", "m", &ids); }},
      {"'~' in an SMPP host", [&] { return m->SendSMPP("f", "t", "h~9", "1", "u", "p", "s", "a", 80, "1", "m", &ids); }},
      {"CR in a TAP password", [&] { return m->SendTAP("f", "t", "555", "2400", "pw\r", 1, 80, "1", "m", &ids); }},
      {"LF in TAP port settings", [&] { return m->SendTAP("f", "t", "555", "2400\n", "", 1, 80, "1", "m", &ids); }},
      {"':' in an SMPP password", [&] { return m->SendSMPP("f", "t", "h", "1", "u", "p:w", "s", "a", 80, "1", "m", &ids); }},
      {"';' in a WCTP path", [&] { return m->SendWCTP("f", "t", "h", "80", "/a;b", 80, "1", "m", &ids); }},
      {"':' in a WCTP path", [&] { return m->SendWCTP("f", "t", "h", "80", "/a:b", 80, "1", "m", &ids); }},
      {"'/' in the pin", [&] { return m->SendSNPP("f", "t", "h", "444", 80, "1/2", "m", &ids); }},
      {"'~' in the pin", [&] { return m->SendSNPP("f", "t", "h", "444", 80, "1~2", "m", &ids); }},
      {"'(126)' in the pin stands for '~'", [&] { return m->SendSNPP("f", "t", "h", "444", 80, "1(126)2", "m", &ids); }},
      {"';' in the pin", [&] { return m->SendSNPP("f", "t", "h", "444", 80, "1;2", "m", &ids); }},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(c.call(), E_INVALIDARG) << c.label;
    EXPECT_EQ(ids, "untouched") << c.label;
  }
  EXPECT_TRUE(flow.Submissions().empty()) << "nothing refused reaches the flow";

  // Texts that are not part of the address may hold anything.
  EXPECT_EQ(m->SendSNPP("a/b:c", "d;e~f", "h", "444", 80, "1:2", "x/y;z\r\n", &ids), S_OK);
  ASSERT_EQ(flow.Submissions().size(), 1u);
  EXPECT_EQ(flow.Submissions()[0].message, "x/y;z\r\n");
  // The pin may hold ":", because only the entry is split at it. The same character in the host is
  // refused above.
  EXPECT_EQ(flow.Submissions()[0].address, "A/SNPP:h:444/1:2///80/0/0/ffffff/ffffff");
  // All other arguments are valid here, so the null id_list alone causes the result.
  EXPECT_EQ(m->SendSNPP("f", "t", "h", "444", 80, "1", "m", nullptr), E_POINTER);
}

// A port is a whole number from 1 to 65535 (or empty for the protocol's default); anything else would
// reach the engine as another port than the one the logs show.
TEST(Messaging, PortsOutsideTheirRangeAreRefused) {
  FakeFlow flow;
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  std::string ids;
  // Several of these would pass a lenient conversion: "44x" would read as 44, "+444" as 444, and
  // 4294967740 is 2^32 + 444, which becomes 444 when cut to 32 bits.
  for (const char* port : {"99999", "65536", "0", "-1", "44x", "4294967740", "+444"}) {
    EXPECT_EQ(m->SendSNPP("f", "t", "h", port, 80, "1", "m", &ids), E_INVALIDARG) << "SNPP port " << port;
    EXPECT_EQ(m->SendWCTP("f", "t", "h", port, "p", 80, "1", "m", &ids), E_INVALIDARG) << "WCTP port " << port;
    EXPECT_EQ(m->SendSMPP("f", "t", "h", port, "u", "p", "s", "a", 80, "1", "m", &ids), E_INVALIDARG)
        << "SMPP port " << port;
  }
  EXPECT_TRUE(flow.Submissions().empty());
  // Both ends of the range, and the empty port that stands for the protocol's default.
  for (const char* port : {"1", "65535", ""}) {
    EXPECT_EQ(m->SendSNPP("f", "t", "h", port, 80, "1", "m", &ids), S_OK) << "SNPP port " << port;
  }
  // One for each accepted port, so none of the refused calls was submitted late.
  EXPECT_EQ(flow.Submissions().size(), 3u);
}

// SMPP's bind values have limits (system id 15, password 8, system type 12 characters): a longer one
// could never be bound with, so the call is refused rather than ending in a failed bind.
TEST(Messaging, SmppBindValuesLongerThanSmppAllowsAreRefused) {
  FakeFlow flow;
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  std::string ids;
  // The first row sits exactly on all three limits. Each later row exceeds just one of them by one
  // character: a user name of 16, a password of 9, a system type of 13.
  struct Case {
    const char *user, *password, *type;
    HRESULT want;
  } cases[] = {
      {"0123456789abcde", "12345678", "0123456789ab", S_OK},
      {"0123456789abcdef", "p", "t", E_INVALIDARG},
      {"u", "123456789", "t", E_INVALIDARG},
      {"u", "p", "0123456789abc", E_INVALIDARG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m->SendSMPP("f", "t", "h", "2775", c.user, c.password, c.type, "a", 80, "1", "m", &ids), c.want)
        << c.user << " " << c.password << " " << c.type;
  }
  // Only the row at the limits got through.
  EXPECT_EQ(flow.Submissions().size(), 1u);
}

// The test switches no trace setting on and still expects the event, so the trace cannot depend on
// one.
TEST(Messaging, SendWCTPIsAlwaysTraced) {
  qvnx::testing::TempRoot root;
  qvnx::eventlog::MemoryEventSink sink;
  FakeFlow flow;
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  std::string ids;
  ASSERT_EQ(m->SendWCTP("f", "t", "h", "80", "p", 80, "1", "m", &ids), S_OK);
  auto traces = sink.WithId(1001);
  // Stops here when no event was recorded, since the next line reads the first one.
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].strings, std::vector<std::string>{"SendWCTP"});
}

// SendMessage builds no address of its own: what the caller gives is checked for an unusable entry
// and then passed on as it is. The cases run from text that is no address at all, through a
// failing flow, to entries that are refused.
TEST(Client, SendMessageTakesTheAddressAsGivenAndGroupSendsAreLogged) {
  FakeFlow flow;
  Held<ComInterface<IClient>> c{Make<CFactoryClient, IClient>(IID_IClient)};
  std::string ids;
  EXPECT_EQ(c->SendMessage("me", "you", "garbage that is no address", "hi", &ids), S_OK)
      << "the call list judges the address; the message is completed at once";
  EXPECT_EQ(flow.Submissions().at(0).address, "garbage that is no address");
  // The fake now fails and has no ids to give. The failure must come back unchanged, and the "x"
  // set below must survive it.
  flow.ids = "";
  flow.submit_result = MakeHResult(0x80070005);
  ids = "x";
  EXPECT_EQ(c->SendMessage("me", "you", "A/x", "hi", &ids), MakeHResult(0x80070005)) << "the flow's failure";
  EXPECT_EQ(ids, "x");

  // An address whose entry cannot be used is refused, nothing submitted: an entry with ":" that names
  // no protocol (it would be dialled as the digits in it), a bad port, an SMPP value too long.
  flow.submit_result = S_OK;
  // Each address breaks one rule. FOO and "S MPP" name no known protocol, and neither does the
  // "555:1234" of the numeric address; then come port 0 and an SMPP password of nine characters.
  for (const char* address : {"A/FOO:1:2:pw/123///80", "A/S MPP:h:1:u:pw::/123///80", "N/555:1234/1////0/ff/ff",
                              "A/SNPP:h:0/1///80", "A/SMPP:h:2775:u:123456789::/1///80"}) {
    EXPECT_EQ(c->SendMessage("me", "you", address, "hi", &ids), E_INVALIDARG) << address;
  }
  // The two are the garbage text and the "A/x" that the flow turned down, which the fake records
  // as well. None of the five refused addresses was added.
  EXPECT_EQ(flow.Submissions().size(), 2u);

  EXPECT_EQ(c->LogGroupSend("me", "Sales", "hello"), S_OK);
  EXPECT_EQ(flow.group_sends.at(0), "me|Sales|hello");
  // Makes the fake report that the group log could not be written; the class has to turn that into
  // a failure.
  flow.group_log_ok = false;
  EXPECT_EQ(c->LogGroupSend("me", "../x", "hello"), E_FAIL) << "nothing written is not reported as written";
}

// The same object is used before and after the flow appears, so the flow must be looked up on each
// call and not kept from the object's creation.
TEST(Admin, RescanOnlyWhereThereIsAReminderManager) {
  Held<ComInterface<IQVNXAdmin>> a{Make<CFactoryAdmin, IQVNXAdmin>(IID_IQVNXAdmin)};
  EXPECT_EQ(a->RemindersRefreshPersonList(), S_OK) << "without the flow: nothing to do";
  EXPECT_EQ(a->ConfigurationRefresh(), S_OK);
  FakeFlow flow;
  EXPECT_EQ(a->RemindersRefreshPersonList(), S_OK);
  EXPECT_EQ(a->ConfigurationRefresh(), S_OK);
  // One scan from two refresh calls: the first ran before there was a flow, and
  // ConfigurationRefresh starts none.
  EXPECT_EQ(flow.reminder_scans.load(), 1);
}

// No FakeFlow is made here on purpose. Sending and logging must say that the service is not ready,
// while a snapshot succeeds with no rows.
TEST(Classes, WithoutTheMessageFlowNothingIsTakenOrTouched) {
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  Held<ComInterface<IClient>> c{Make<CFactoryClient, IClient>(IID_IClient)};
  Held<ComInterface<ICallList>> s{Make<CFactory, ICallList>(IID_ICallList)};
  std::string ids = "untouched";
  EXPECT_EQ(m->SendSNPP("f", "t", "h", "444", 80, "1", "m", &ids), kHrServiceNotReady);
  EXPECT_EQ(c->SendMessage("f", "t", "A/x", "m", &ids), kHrServiceNotReady);
  EXPECT_EQ(c->LogGroupSend("f", "g", "m"), kHrServiceNotReady);
  EXPECT_EQ(ids, "untouched");
  EXPECT_EQ(s->Snapshot(), S_OK) << "a snapshot before the dispatcher exists is empty";
  // Starts at -1 so that the zero expected below must have been written by GetCount.
  int32_t count = -1;
  EXPECT_EQ(s->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST(Status, SnapshotRowsWithoutSecretsAndTheAnswersWithoutARow) {
  FakeFlow flow;
  // Two entries with secrets in different positions, a row without a record, and a record whose
  // fields are all empty. The last two must stay distinguishable: one answers kGetCallEmptyRow,
  // the other S_OK with empty values.
  flow.rows = {
      ComCallRow{"SNPP:pager.example:444:1:5:user:secret:160", "socket", 2, 1},
      ComCallRow{"TAP:5551234:2400,8,N,1:tappw:5", "COM1:", 1, 1},
      std::nullopt,
      ComCallRow{"", "", 0, 0},
  };
  Held<ComInterface<ICallList>> s{Make<CFactory, ICallList>(IID_ICallList)};
  ASSERT_EQ(s->Snapshot(), S_OK);
  flow.rows.clear();  // the object keeps its own copy
  int32_t count = 0;
  ASSERT_EQ(s->GetCount(&count), S_OK);
  // The row without a record counts too, so that the later indexes still match the queue.
  ASSERT_EQ(count, 4);

  // Masking empties the secret but keeps its separators, so "user:secret:160" becomes "user::160"
  // and the fields after it keep their positions. The last two indexes lie just outside the four
  // rows, one on each side.
  struct Case {
    int index;
    HRESULT want;
    const char* address;
    const char* port;
    int32_t pages;
    int32_t type;
  } cases[] = {
      {0, S_OK, "SNPP:pager.example:444:1:5:user::160", "socket", 2, 1},
      {1, S_OK, "TAP:5551234:2400,8,N,1::5", "COM1:", 1, 1},
      {2, kGetCallEmptyRow, "", "", 0, 0},
      {3, S_OK, "", "", 0, 0},
      {4, kGetCallNoSuchRow, "", "", 0, 0},
      {-1, kGetCallNoSuchRow, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string address;
    std::string port;
    // No row holds -7, so a count or type that GetCall forgot to write would show up.
    int32_t pages = -7;
    int32_t type = -7;
    EXPECT_EQ(s->GetCall(c.index, &address, &port, &pages, &type), c.want) << c.index;
    // The outputs are checked only for a row that was delivered.
    if (c.want != S_OK) continue;
    EXPECT_EQ(address, c.address) << c.index;
    EXPECT_EQ(port, c.port) << c.index;
    EXPECT_EQ(pages, c.pages) << c.index;
    EXPECT_EQ(type, c.type) << c.index;
  }

  ASSERT_EQ(s->Snapshot(), S_OK);
  ASSERT_EQ(s->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0) << "a new snapshot replaces the old one";
  std::string a;
  std::string p;
  int32_t n = 0;
  EXPECT_EQ(s->GetCall(0, &a, &p, &n, &n), kGetCallNoSuchRow) << "index 0 of an empty queue";
  // The fake still has a row to offer, so the empty result must come from the missing call thread
  // and not from an empty list.
  flow.have_call_thread = false;
  flow.rows = {ComCallRow{"SNPP:h:1", "", 1, 1}};
  ASSERT_EQ(s->Snapshot(), S_OK);
  ASSERT_EQ(s->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0) << "no CallThread: empty snapshot";
  EXPECT_EQ(s->GetCount(nullptr), E_POINTER);

  flow.have_call_thread = true;
  // Takes a good snapshot of one row first, so that the failing one after it has something to
  // preserve.
  ASSERT_EQ(s->Snapshot(), S_OK);
  flow.snapshot_result = MakeHResult(0x8001010A);
  EXPECT_EQ(s->Snapshot(), MakeHResult(0x8001010A)) << "a queue that could not be read is not reported empty";
  ASSERT_EQ(s->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1) << "the last snapshot stays";
}

// Follows the reference counts of one object and its factory step by step; each expected number
// depends on the calls before it, so a step added in between shifts the rest.
TEST(Factories, CreateInstanceAndReferenceCounts) {
  CFactory* factory = new CFactory();
  // A non-null start value, so the checks for nullptr prove that a failed CreateInstance clears
  // the caller's pointer.
  void* object = reinterpret_cast<void*>(0x1);
  // A non-null first argument asks for aggregation, which the factory does not support.
  EXPECT_EQ(factory->CreateInstance(factory, IID_ICallList, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMessaging, &object), E_NOINTERFACE) << "and nothing is left";
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ICallList, nullptr), E_POINTER);

  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
  IUnknown* unknown = static_cast<IUnknown*>(object);
  void* again = nullptr;
  EXPECT_EQ(unknown->QueryInterface(IID_ICallList, &again), S_OK);
  EXPECT_EQ(again, object) << "one object answers for both";
  // CreateInstance gave the first reference, QueryInterface the second, and this call makes three.
  EXPECT_EQ(unknown->AddRef(), 3u);
  EXPECT_EQ(unknown->Release(), 2u);
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &again), E_NOINTERFACE);
  EXPECT_EQ(again, nullptr);
  // The refused QueryInterface above added no reference, so the count goes from two to one.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u) << "the last release destroys it";

  void* as_factory = nullptr;
  EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, &as_factory), S_OK);
  EXPECT_EQ(as_factory, static_cast<IClassFactory*>(factory));
  EXPECT_EQ(factory->LockServer(1), S_OK);
  // The new factory began with one reference and QueryInterface added another. LockServer left the
  // count alone, so two releases end it.
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->Release(), 0u);
}

// Tries each factory with each interface. The two lists are in the same order, so only the pairs
// with equal indexes may succeed.
TEST(Factories, EachMakesItsOwnClassOnly) {
  IClassFactory* factories[] = {new CFactory(), new CFactoryMessaging(), new CFactoryClient(), new CFactoryAdmin()};
  const IID* iids[] = {&IID_ICallList, &IID_IMessaging, &IID_IClient, &IID_IQVNXAdmin};
  for (int f = 0; f < 4; ++f) {
    for (int i = 0; i < 4; ++i) {
      void* object = nullptr;
      HRESULT hr = factories[f]->CreateInstance(nullptr, *iids[i], &object);
      EXPECT_EQ(hr, f == i ? S_OK : E_NOINTERFACE) << "factory " << f << ", interface " << i;
      if (object != nullptr) {
        // A count of zero after one release shows that the factory handed over exactly one
        // reference and kept none.
        EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
      }
    }
    factories[f]->Release();
  }
}

// Three threads take part: one call is held inside the flow, another thread clears the flow
// meanwhile, and the test's own thread checks what a newcomer sees. The events fix the order, so
// the outcome does not depend on timing.
TEST(Flow, ClearingTheFlowWaitsForCallsThatUseIt) {
  auto flow = std::make_unique<FakeFlow>();
  // Set before the caller starts, so its submission is sure to stop inside the flow until release
  // is set.
  flow->block = true;
  Held<ComInterface<IClient>> c{Make<CFactoryClient, IClient>(IID_IClient)};
  // Written by the caller thread and read only after its join, so it needs no lock.
  HRESULT submitted = E_FAIL;
  std::thread caller([&] {
    std::string ids;
    submitted = c->SendMessage("f", "t", "A/x", "m", &ids);
  });
  // The call must be inside the flow before clearing begins; otherwise the clearing could finish
  // at once and prove nothing.
  ASSERT_TRUE(flow->entered.Wait(10000));
  std::atomic<bool> cleared{false};
  std::thread clearer([&] {
    ClearComMessageFlow();
    cleared = true;
  });
  // A call that starts now no longer sees the flow, while the one inside it still runs.
  for (int i = 0; i < 1000 && ComFlowUse().flow() != nullptr; ++i) ::usleep(1000);
  // The loop above gives up after 1000 tries, so this check decides whether the flow really
  // disappeared from view.
  EXPECT_EQ(ComFlowUse().flow(), nullptr);
  std::string ids;
  EXPECT_EQ(c->SendMessage("f", "t", "A/x", "m", &ids), kHrServiceNotReady);
  EXPECT_FALSE(cleared.load()) << "the flow may not go while a call uses it";
  // Has to come before both joins: the clearer waits for the caller to leave the flow, and the
  // caller waits for this event, so joining first would hang.
  flow->release.Set();
  clearer.join();
  caller.join();
  EXPECT_TRUE(cleared.load());
  EXPECT_EQ(submitted, S_OK);
  // Only the held call was submitted; the one made during the clearing never reached the flow.
  EXPECT_EQ(flow->Submissions().size(), 1u);
}

}  // namespace
