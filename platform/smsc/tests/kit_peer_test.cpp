// The kit against a real SMSC: the npm `smpp` server of tests/peers, scripted by each test.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/smsc/pdu_fields.h"
#include "platform/smsc/smsc.h"
#include "platform/smsc/tests/kit_test_support.h"
#include "platform/sync/clock.h"
#include "tests/support/smsc_simulator.h"
#include "tests/support/temp_root.h"

namespace qvnx::smsc {
namespace {

using Json = qvnx::testing::SmscSimulator::Json;
using testing::BindArgs;
using testing::EventRecorder;
using testing::Seen;
using testing::SubmitArgs;

// Gives each test a temporary program directory, a simulator and a running kit whose events go to
// the recorder. Members are built in the order root_, sim_, rec_ and destroyed in reverse, after
// TearDown has released the kit, so the recorder outlives the callbacks.
class KitPeerTest : public ::testing::Test {
 protected:
  // The fatal assertions keep a test body from running against a simulator or a kit that did not
  // start. The PDU log is switched on because one test reads it back.
  void SetUp() override {
    ASSERT_TRUE(sim_.ok()) << sim_.error();
    ASSERT_TRUE(base::WriteFileAtomic(base::ProgramDirectory() / "SMPP.cfg", "pdu_log = pdu.log\r\n"));
    uint32_t rc = 0;
    ASSERT_TRUE(sx_init("SMPP.cfg", &EventRecorder::Callback, &rc)) << SxResultText(rc) << SxLastConfigError();
  }
  // The result is ignored on purpose: a test may have released the kit itself, and then this call
  // has nothing to do.
  void TearDown() override { sx_release(nullptr); }

  SxHandle Connect(uint32_t user_param) {
    return testing::ConnectAndWait(rec_, "127.0.0.1", sim_.port(), user_param);
  }

  // A connection bound with `command_id`; 0 when the bind failed.
  SxHandle Bound(uint32_t command_id, uint32_t user_param) {
    SxHandle h = Connect(user_param);
    uint32_t seq = 0;
    if (h == 0 || !testing::SendBind(h, {command_id, "qvnx", "secret", "PC"}, &seq)) return 0;
    // A response carries the request's command id with the top bit set, for instance 0x00000002
    // and 0x80000002. Waiting for it here also means the bind has used up sequence number 1 when a
    // test gets the handle.
    auto resp = rec_.TakePdu(command_id | kResponseBit, h);
    return resp && resp->status == 0 ? h : 0;
  }

  // The simulator's number of the session that is our connection `h`.
  int SessionOf(SxHandle h) {
    uint32_t port = 0;
    if (!sx_inquire_key(h, "local_port", kSxTypeLong, &port, 4, nullptr)) return 0;
    auto ev = sim_.Take(
        [&](const Json& e) { return e.value("ev", "") == "session" && e.value("remote_port", 0u) == port; });
    return ev ? ev->value("session", 0) : 0;
  }

  bool Send(int session, const std::string& command, Json params, Json bytes = Json::object()) {
    return sim_.Command({{"op", "send"}, {"to", session}, {"command", command}, {"params", params}, {"bytes", bytes}});
  }

  // The sequence number the simulator used for the last PDU of that command it sent to `session`.
  uint32_t SentSeq(int session, const std::string& command) {
    // Relies on an event being handed out once: a test that asks twice for submit_sm_resp expects
    // 4242 first and then the number of the later response.
    auto ev = sim_.Take([&](const Json& e) {
      return e.value("ev", "") == "sent" && e.value("session", 0) == session && e.value("command", "") == command;
    });
    return ev ? ev->value("seq", 0u) : 0;
  }

  qvnx::testing::TempRoot root_;
  qvnx::testing::SmscSimulator sim_;
  EventRecorder rec_;
};

TEST_F(KitPeerTest, BindResponsesReachTheCallback) {
  struct Case {
    const char* label;
    uint32_t command_id;
    const char* command;
    uint32_t status;
  } cases[] = {
      {"transmitter accepted", kBindTransmitter, "bind_transmitter", 0},
      {"receiver accepted", kBindReceiver, "bind_receiver", 0},
      {"transmitter with an unknown system id", kBindTransmitter, "bind_transmitter", 0x0F},
      {"receiver with a wrong password", kBindReceiver, "bind_receiver", 0x0E},
      {"transmitter refused with a vendor status", kBindTransmitter, "bind_transmitter", 0x413},
  };
  // Raised before use, so the connections carry 101 to 105 and a mixed-up ua_param would show.
  uint32_t user = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before connecting, so the simulator already knows its answer when the bind arrives.
    ASSERT_TRUE(sim_.Command({{"op", "bind_status"}, {"command", c.command}, {"status", c.status}})) << sim_.error();
    SxHandle h = Connect(++user);
    ASSERT_NE(h, 0u);
    uint32_t param = 0;
    ASSERT_TRUE(sx_inquire_key(h, "ua_param", kSxTypeInteger, &param, 4, nullptr));
    EXPECT_EQ(param, user);
    uint32_t seq = 0;
    ASSERT_TRUE(testing::SendBind(h, {c.command_id, "qvnx", "secret", "PC", 1, 1}, &seq));
    // The loop opens a new connection for each case, so a counter shared by the whole kit would
    // give 2 in the second round.
    EXPECT_EQ(seq, 1u) << "every connection numbers its requests from 1";

    // What the simulator decoded is compared, not what the kit believes it sent.
    auto pdu = sim_.TakePdu(c.command);
    ASSERT_TRUE(pdu);
    const Json& f = (*pdu)["fields"];
    EXPECT_EQ(pdu->value("seq", 0u), seq);
    EXPECT_EQ(f.value("system_id", ""), "qvnx");
    EXPECT_EQ(f.value("password", ""), "secret");
    EXPECT_EQ(f.value("system_type", ""), "PC");
    EXPECT_EQ(f.value("interface_version", 0), 0x33);
    EXPECT_EQ(f.value("addr_ton", 0), 1);
    EXPECT_EQ(f.value("addr_npi", 0), 1);

    auto resp = rec_.TakePdu(c.command_id | kResponseBit, h);
    ASSERT_TRUE(resp);
    // A refused bind is still an ordinary response for the callback: the status comes through
    // unchanged, vendor value 0x413 included.
    EXPECT_EQ(resp->status, c.status);
    EXPECT_EQ(resp->sequence, seq);
    if (c.status == 0) {
      EXPECT_EQ(resp->fields["SYSTEM_ID"], "SIM");
    }

    uint32_t rc = 0;
    ASSERT_TRUE(sx_disconnect(h, 0, &rc));
    // AllFor looks at the whole record, including events already taken, and does not wait. The
    // confirmation therefore has to be there as soon as sx_disconnect returns.
    std::vector<Seen> all = rec_.AllFor(h);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().event.event, kSxEvDisconnectConfirm) << "the confirmation came before sx_disconnect returned";
  }
  std::string log;
  // The kit is still running at this point, so the lines must have reached the file without
  // waiting for sx_release.
  ASSERT_TRUE(base::ReadWholeFile(base::ProgramDirectory() / "pdu.log", log));
  EXPECT_NE(log.find("> bind_receiver seq=1"), std::string::npos);
  EXPECT_NE(log.find("password=<hidden>"), std::string::npos);
  // Searches the entire log, so the password must be hidden for transmitter and receiver binds,
  // accepted or refused.
  EXPECT_EQ(log.find("secret"), std::string::npos) << "the PDU log must not hold the password";
}

TEST_F(KitPeerTest, SubmitSmCarriesAddressesCodingAndRawBytes) {
  SxHandle tx = Bound(kBindTransmitter, 1);
  ASSERT_NE(tx, 0u);
  // Characters a GSM 03.38 reading would change, a NUL and a byte above 0x7F.
  const std::string text("Hi @{}~^\\[|]\xe9\x00!", 16);
  struct Case {
    const char* label;
    uint32_t status;
    // The numbers differ between source and destination and between type and plan in several
    // cases, so swapped fields cannot pass unnoticed.
    uint8_t source_ton, source_npi, dest_ton, dest_npi, registered;
  } cases[] = {
      {"accepted, with delivery report", 0, 2, 1, 1, 1, 1},
      {"message queue full", 0x14, 5, 0, 1, 1, 0},
      {"throttled", 0x58, 1, 1, 0, 9, 0},
      {"vendor status", 0x410, 0, 1, 1, 1, 1},
  };
  // The simulator gets the statuses as one list in the order of the cases: the first submit is
  // answered 0, the second 0x14, and so on.
  Json statuses = Json::array();
  for (const Case& c : cases) statuses.push_back(c.status);
  ASSERT_TRUE(sim_.Command({{"op", "submit_status"}, {"statuses", statuses}})) << sim_.error();
  uint32_t want_seq = 2;  // after the bind
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SubmitArgs args{"4915551234", "1234", text, c.registered, c.source_ton, c.source_npi, c.dest_ton, c.dest_npi};
    uint32_t seq = 0;
    uint32_t rc = 0;
    ASSERT_TRUE(testing::SendSubmit(tx, args, &seq, &rc)) << SxResultText(rc);
    // The bind took 1, so the four submits must be numbered 2, 3, 4 and 5; a refused one uses up
    // its number like an accepted one.
    EXPECT_EQ(seq, want_seq++);

    auto pdu = sim_.TakePdu("submit_sm");
    ASSERT_TRUE(pdu);
    const Json& f = (*pdu)["fields"];
    EXPECT_EQ(pdu->value("seq", 0u), seq);
    EXPECT_EQ(f.value("source_addr", ""), "1234");
    EXPECT_EQ(f.value("destination_addr", ""), "4915551234");
    // The default of -1 makes a missing field fail even where the expected value is 0.
    EXPECT_EQ(f.value("source_addr_ton", -1), c.source_ton);
    EXPECT_EQ(f.value("source_addr_npi", -1), c.source_npi);
    EXPECT_EQ(f.value("dest_addr_ton", -1), c.dest_ton);
    EXPECT_EQ(f.value("dest_addr_npi", -1), c.dest_npi);
    EXPECT_EQ(f.value("registered_delivery", -1), c.registered);
    EXPECT_EQ(f.value("data_coding", -1), 0);
    EXPECT_EQ(f.value("esm_class", -1), 0);
    // Compared as hex because the text holds a NUL and a byte that is not valid UTF-8 here,
    // neither of which may be lost or converted on the way.
    EXPECT_EQ(f.value("short_message_hex", ""), qvnx::base::HexEncode(text));

    auto resp = rec_.TakePdu(kSubmitSm | kResponseBit, tx);
    ASSERT_TRUE(resp);
    EXPECT_EQ(resp->status, c.status);
    EXPECT_EQ(resp->sequence, seq);
    if (c.status == 0) {
      EXPECT_FALSE(resp->fields["MESSAGE_ID"].empty());
    } else {
      // Asks with count because reading through the index operator would itself create the entry.
      EXPECT_EQ(resp->fields.count("MESSAGE_ID"), 0u) << "a refused submit carries no message id";
    }
  }
}

TEST_F(KitPeerTest, ResponsesAreMatchedBySequenceNumber) {
  // Installed before the connection is made, so the response time-out is measured on a clock that
  // moves only when the test says so.
  sync::FakeClock clock;
  sync::ScopedClock use_clock(&clock);
  SxHandle tx = Bound(kBindTransmitter, 1);
  ASSERT_NE(tx, 0u);
  int session = SessionOf(tx);
  ASSERT_NE(session, 0);
  SubmitArgs page{"555", "1234", "page"};

  // A response to nothing that was asked.
  ASSERT_TRUE(Send(session, "submit_sm_resp", {{"sequence_number", 4242}, {"message_id", "unasked"}})) << sim_.error();
  // Waiting for the simulator's record of the send makes sure the stray response is on its way
  // before the next step.
  EXPECT_EQ(SentSeq(session, "submit_sm_resp"), 4242u);

  // A response that comes after the response time-out (30 s by default).
  ASSERT_TRUE(sim_.Command({{"op", "hold_submit"}}));
  uint32_t late = 0;
  ASSERT_TRUE(testing::SendSubmit(tx, page, &late));
  // The submit has to be at the simulator before the clock moves, or there might be no held
  // response to release.
  ASSERT_TRUE(sim_.TakePdu("submit_sm"));
  // One millisecond past the default of 30000, so the request has expired when its answer is let
  // go.
  clock.AdvanceMs(30001);
  ASSERT_TRUE(sim_.Command({{"op", "release_submit"}}));
  EXPECT_EQ(SentSeq(session, "submit_sm_resp"), late);

  // A second answer to a request already answered.
  uint32_t link = 0;
  ASSERT_TRUE(testing::SendPlain(tx, kEnquireLink, &link));
  auto link_resp = rec_.TakePdu(kEnquireLink | kResponseBit, tx);
  ASSERT_TRUE(link_resp);
  EXPECT_EQ(link_resp->sequence, link);
  // The number was valid a moment ago but its request is already answered, and the command does
  // not fit an enquire_link either.
  ASSERT_TRUE(Send(session, "submit_sm_resp", {{"sequence_number", link}, {"message_id", "again"}}));

  // The next page gets its own response, and only that one reaches the callback.
  uint32_t fresh = 0;
  ASSERT_TRUE(testing::SendSubmit(tx, page, &fresh));
  // The number of the expired request is not given out again, so its late answer cannot be taken
  // for the answer to this page.
  EXPECT_NE(fresh, late);
  auto resp = rec_.TakePdu(kSubmitSm | kResponseBit, tx);
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->sequence, fresh);
  // The stray responses were sent before the fresh one on the same connection, and TCP keeps that
  // order. Once the fresh response is here, the others have been read, and counting needs no extra
  // wait.
  int submit_responses = 0;
  for (const Seen& s : rec_.AllFor(tx)) submit_responses += s.command_id == (kSubmitSm | kResponseBit);
  EXPECT_EQ(submit_responses, 1) << "unasked, late and repeated responses are dropped";
}

TEST_F(KitPeerTest, EnquireLinkAndOtherRequestsAreAnsweredFromTheCallback) {
  SxHandle tx = Bound(kBindTransmitter, 1);
  ASSERT_NE(tx, 0u);
  int session = SessionOf(tx);
  // As the engine's callback does: enquire_link answered from its template, any other request through
  // the kit's generic response.
  std::atomic<uint32_t> answer_rc{0};
  // The hook runs on a kit thread while the test thread waits, which is why answer_rc is atomic.
  rec_.SetHook([&](const SxEvent& ev, const Seen& seen) {
    if (ev.event != kSxEvReceivedPdu) return;
    uint32_t rc = 0;
    if (seen.command_id == kEnquireLink) {
      testing::SendResponse(ev.handle, kEnquireLink | kResponseBit, seen.sequence, &rc);
      answer_rc = rc;
    } else if ((seen.command_id & kResponseBit) == 0) {
      // The event's dictio identifies the request to be answered, so no sequence number is passed;
      // the third argument is 1 when the request came with status 0.
      sx_send_resp(ev.handle, ev.dictio, seen.status == 0 ? 1 : 0, &rc);
      answer_rc = rc;
    }
  });

  ASSERT_TRUE(Send(session, "enquire_link", Json::object()));
  // Each side numbers its own requests, so the answer has to carry the simulator's number and not
  // the next one of the kit.
  uint32_t sim_seq = SentSeq(session, "enquire_link");
  auto resp = sim_.TakePdu("enquire_link_resp", session);
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->value("seq", 0u), sim_seq);
  EXPECT_EQ(resp->value("status", -1), 0);

  uint32_t seq = 0;
  // Now the other direction: the kit asks and the simulator answers. The hook sees this response
  // as well but leaves it alone because of its response bit.
  ASSERT_TRUE(testing::SendPlain(tx, kEnquireLink, &seq));
  auto sent = sim_.TakePdu("enquire_link", session);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->value("seq", 0u), seq);
  auto answer = rec_.TakePdu(kEnquireLink | kResponseBit, tx);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->sequence, seq);
  EXPECT_EQ(answer->status, 0u);
  // Callbacks of one connection run one after the other: the hook that answered has returned.
  EXPECT_EQ(answer_rc.load(), kSxSuccess);

  // Unlike enquire_link, unbind takes the hook's second branch, so this checks the number and
  // status filled in by sx_send_resp.
  ASSERT_TRUE(Send(session, "unbind", Json::object()));
  sim_seq = SentSeq(session, "unbind");
  auto unbind_resp = sim_.TakePdu("unbind_resp", session);
  ASSERT_TRUE(unbind_resp);
  EXPECT_EQ(unbind_resp->value("seq", 0u), sim_seq);
  EXPECT_EQ(unbind_resp->value("status", -1), 0);
}

TEST_F(KitPeerTest, DeliveryReceiptOnTheReceiverBindReachesTheCallback) {
  SxHandle tx = Bound(kBindTransmitter, 1);
  SxHandle rx = Bound(kBindReceiver, 2);
  ASSERT_NE(tx, 0u);
  ASSERT_NE(rx, 0u);
  // The receipt is answered from the callback with the number it came with; the simulator's view
  // of that answer is checked at the end.
  rec_.SetHook([](const SxEvent& ev, const Seen& seen) {
    if (ev.event == kSxEvReceivedPdu && seen.command_id == kDeliverSm) {
      testing::SendResponse(ev.handle, kDeliverSm | kResponseBit, seen.sequence);
    }
  });
  const std::string receipt =
      "id:0123456789 sub:001 dlvrd:001 submit date:2401011200 done date:2401011201 stat:DELIVRD err:000 text:Hi";
  ASSERT_TRUE(sim_.Command({{"op", "send"},
                            {"to", "receiver"},
                            {"command", "deliver_sm"},
                            {"params",
                             {{"source_addr", "4915551234"},
                              {"destination_addr", "1234"},
                              {"esm_class", 4},
                              {"data_coding", 0},
                              {"receipted_message_id", "5a000001"},
                              {"message_state", 2}}},
                            {"bytes", {{"short_message", qvnx::base::HexEncode(receipt)}}}}))
      << sim_.error();
  // Asking for the handle rx makes the test fail if the receipt is reported under the
  // transmitter's handle.
  auto seen = rec_.TakePdu(kDeliverSm, rx);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->fields["SHORT_MESSAGE"], receipt);
  // The recorder gives numeric fields as decimal text, hence the quoted 4 and 2 for the numbers
  // sent.
  EXPECT_EQ(seen->fields["ESM_CLASS"], "4");
  EXPECT_EQ(seen->fields["RECEIPTED_MESSAGE_ID"], "5a000001");
  EXPECT_EQ(seen->fields["MESSAGE_STATE"], "2");
  EXPECT_EQ(seen->fields["SOURCE_ADDR"], "4915551234");
  uint32_t param = 0;
  // Goes from the event's handle back to the value given at connect time, which is 2 for the
  // receiver and 1 for the transmitter.
  ASSERT_TRUE(sx_inquire_key(seen->event.handle, "ua_param", kSxTypeLong, &param, 4, nullptr));
  EXPECT_EQ(param, 2u);

  auto resp = sim_.TakePdu("deliver_sm_resp");
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->value("seq", 0u), seen->sequence);
  EXPECT_EQ(resp->value("status", -1), 0);
  // Checked last, when the receipt has been delivered and answered, so a copy that went to the
  // other connection first would be in the record.
  for (const Seen& s : rec_.AllFor(tx)) EXPECT_NE(s.command_id, kDeliverSm) << "the receipt came on the transmitter";
}

TEST_F(KitPeerTest, DroppedConnectionIsReported) {
  SxHandle tx = Bound(kBindTransmitter, 1);
  SxHandle rx = Bound(kBindReceiver, 2);
  ASSERT_NE(tx, 0u);
  ASSERT_NE(rx, 0u);
  ASSERT_TRUE(sim_.Command({{"op", "drop"}, {"to", "transmitter"}}));
  // An end the program did not ask for arrives as an indication; the confirmation event is what
  // follows its own sx_disconnect.
  auto lost = rec_.TakeEvent(kSxEvDisconnectIndication, tx);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->event.result, kSxErrPeerClosed) << SxResultText(lost->event.result);
  uint32_t rc = 0;
  EXPECT_FALSE(testing::SendPlain(tx, kEnquireLink, nullptr, &rc));
  // Both codes are accepted, since the test only requires that a send on the lost connection fails
  // for one of these reasons.
  EXPECT_TRUE(rc == kSxErrHandle || rc == kSxErrNotConnected) << SxResultText(rc);

  // The other connection lives on.
  uint32_t seq = 0;
  // A full round trip is needed here: a successful send alone would not prove that the receiver
  // connection still reads.
  ASSERT_TRUE(testing::SendPlain(rx, kEnquireLink, &seq));
  auto resp = rec_.TakePdu(kEnquireLink | kResponseBit, rx);
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->sequence, seq);
}

TEST_F(KitPeerTest, UndecodablePdusAreNackedAndReported) {
  struct Case {
    const char* label;
    // The bytes as sent: four big-endian 32-bit words for length, command id, status and sequence
    // number, then the body. The second case declares 0x12, which is 18 bytes, so just 2 follow
    // the 16 of the header. The third declares 8, less than the header itself.
    const char* hex;
    uint32_t nack_status;
    // The number of the offending PDU, which the nack must repeat so that the sender can tell what
    // was rejected.
    uint32_t nack_seq;
    uint32_t reject;
    // With a usable length the reader knows where the next PDU starts and can go on. A length of 8
    // leaves no way to find it, so the connection ends.
    bool stays_up;
  } cases[] = {
      {"unknown request", "00000010" "00000103" "00000000" "0000004d", 3, 0x4d, kSxErrUnknownCommand, true},
      {"request cut short", "00000012" "00000004" "00000000" "0000004e" "0001", 2, 0x4e, kSxErrMalformedPdu, true},
      {"impossible length", "00000008" "00000015" "00000000" "0000004f", 2, 0x4f, kSxErrPduLength, false},
  };
  uint32_t user = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new connection for every case, because the last one does not survive its PDU.
    SxHandle h = Bound(kBindTransmitter, ++user);
    ASSERT_NE(h, 0u);
    int session = SessionOf(h);
    ASSERT_TRUE(sim_.Command({{"op", "raw"}, {"to", session}, {"hex", c.hex}}));
    auto nack = sim_.TakePdu("generic_nack", session);
    ASSERT_TRUE(nack);
    EXPECT_EQ(nack->value("status", 0u), c.nack_status);
    EXPECT_EQ(nack->value("seq", 0u), c.nack_seq);
    // The rejected PDU is also reported to the program, with the kit's own result code instead of
    // the SMPP status sent to the peer.
    auto reject = rec_.TakeEvent(kSxEvReceiveReject, h);
    ASSERT_TRUE(reject);
    EXPECT_EQ(reject->event.result, c.reject) << SxResultText(reject->event.result);
    if (c.stays_up) {
      uint32_t seq = 0;
      // The round trip proves that the reader found the start of the next PDU after the bad one.
      ASSERT_TRUE(testing::SendPlain(h, kEnquireLink, &seq));
      EXPECT_TRUE(rec_.TakePdu(kEnquireLink | kResponseBit, h));
      ASSERT_TRUE(sx_disconnect(h, 0, nullptr));
    } else {
      auto lost = rec_.TakeEvent(kSxEvDisconnectIndication, h);
      ASSERT_TRUE(lost);
      // The reason is the bad length and not a closed peer, because here it is the kit that gives
      // up the connection.
      EXPECT_EQ(lost->event.result, kSxErrPduLength);
    }
  }
}

TEST_F(KitPeerTest, TheKitNeverListens) {
  SxHandle tx = Bound(kBindTransmitter, 1);
  SxHandle rx = Bound(kBindReceiver, 2);
  ASSERT_NE(tx, 0u);
  ASSERT_NE(rx, 0u);
  int listening = 0;
  int sockets = 0;
  // Linux lists the open descriptors of the process here, one entry named by number for each.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::atoi(entry.path().filename().c_str());
    int accepting = 0;
    socklen_t len = sizeof(accepting);
    // Fails for descriptors that are not sockets, such as log files and pipes, and these are
    // passed over.
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0) continue;
    ++sockets;
    listening += accepting != 0;
  }
  // The two bound connections must be among those counted; without this check a loop that found no
  // sockets would pass.
  EXPECT_GE(sockets, 2);
  EXPECT_EQ(listening, 0) << "the test program (kit and harness) holds a listening socket";
}

TEST_F(KitPeerTest, DisconnectAndReleaseEndEveryCallback) {
  SxHandle tx = Bound(kBindTransmitter, 1);
  SxHandle rx = Bound(kBindReceiver, 2);
  ASSERT_NE(tx, 0u);
  ASSERT_NE(rx, 0u);
  uint32_t rc = 0;

  // From another thread: returns once the connection's thread has delivered its last event.
  ASSERT_TRUE(sx_disconnect(tx, 0, &rc));
  // Read at once and without waiting, because the confirmation is promised before sx_disconnect
  // returns.
  std::vector<Seen> tx_events = rec_.AllFor(tx);
  ASSERT_FALSE(tx_events.empty());
  EXPECT_EQ(tx_events.back().event.event, kSxEvDisconnectConfirm);
  // The handle is dead after a completed disconnect, so a second call reports an unknown handle
  // and does not quietly succeed.
  EXPECT_FALSE(sx_disconnect(tx, 0, &rc));
  EXPECT_EQ(rc, kSxErrHandle);

  // From a callback of the connection itself: cannot wait for itself; the confirmation follows.
  std::atomic<int> own_rc{-1};
  std::atomic<int> release_rc{-1};
  // One hook serves two steps: a deliver_sm makes it disconnect its own connection, and an
  // enquire_link response makes it try to release the kit. The initial -1 of both results would
  // show that a branch never ran.
  rec_.SetHook([&](const SxEvent& ev, const Seen& seen) {
    if (ev.event != kSxEvReceivedPdu) return;
    uint32_t r = 0;
    if (seen.command_id == kDeliverSm) {
      own_rc = sx_disconnect(ev.handle, 0, &r) ? 1 : 0;
    } else if (seen.command_id == (kEnquireLink | kResponseBit)) {
      sx_release(&r);
      release_rc = static_cast<int>(r);
    }
  });
  ASSERT_TRUE(sim_.Command(
      {{"op", "send"}, {"to", "receiver"}, {"command", "deliver_sm"}, {"params", {{"source_addr", "1"}}}}));
  auto closed = rec_.TakeEvent(kSxEvDisconnectConfirm, rx);
  ASSERT_TRUE(closed);
  // The call was accepted on the connection's own thread, and the confirmation still arrived after
  // it as a separate event.
  EXPECT_EQ(own_rc.load(), 1);

  // sx_release refuses to run on a kit thread, and joins everything when it may.
  SxHandle last = Bound(kBindTransmitter, 3);
  ASSERT_NE(last, 0u);
  // Sent only for its response, which triggers the hook's release branch on a kit thread.
  ASSERT_TRUE(testing::SendPlain(last, kEnquireLink, nullptr));
  ASSERT_TRUE(rec_.TakePdu(kEnquireLink | kResponseBit, last));
  EXPECT_EQ(static_cast<uint32_t>(release_rc.load()), kSxErrOnKitThread);

  // Succeeds, so the refused attempt from the callback left the kit running. No sx_disconnect was
  // made for the last connection; release itself has to end it and deliver its confirmation.
  ASSERT_TRUE(sx_release(&rc));
  std::vector<Seen> last_events = rec_.AllFor(last);
  ASSERT_FALSE(last_events.empty());
  EXPECT_EQ(last_events.back().event.event, kSxEvDisconnectConfirm);
  // Taken right after release, as the mark against which later callbacks would show.
  uint64_t count = rec_.Count();
  // The simulator sees every connection end; nothing reaches the callback any more.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(sim_.Take([](const Json& e) { return e.value("ev", "") == "close"; })) << "close " << i;
  }
  EXPECT_EQ(rec_.Count(), count);
  // The handle stays unusable after release, and the send fails instead of reaching for the ended
  // connection.
  EXPECT_FALSE(testing::SendPlain(last, kEnquireLink, nullptr, &rc));
}

}  // namespace
}  // namespace qvnx::smsc
