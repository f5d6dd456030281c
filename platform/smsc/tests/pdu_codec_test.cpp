/*
 * Checks the PDU codec against stored hex fixtures and against dictionaries built here. Pdu makes
 * the header keys and EngineSubmit adds a submit_sm body; the tests encode, decode or dump the
 * result, and ExpectSameValues compares what comes back by value, not by type. The fixtures pin
 * down the byte layout, which the round trips alone could not, since a mistake made alike in both
 * directions would cancel out. The refusal tests then expect a particular result code for each
 * kind of bad input. No kit is started, because the codec needs only dictionaries and strings.
 */
#include "platform/smsc/pdu_codec.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/smsc/pdu_fields.h"
#include "platform/smsc/smsc.h"
#include "tests/support/hex_fixture.h"

namespace qvnx::smsc {
namespace {

using qvnx::testing::HexDump;
using qvnx::testing::LoadHexFixture;

std::filesystem::path Fixture(const char* name) {
  // Built from the source root, so the fixtures are found whatever directory the tests run in.
  return std::filesystem::path(QVNX_SOURCE_ROOT) / "platform/smsc/tests/data" / name;
}

Dictionary Pdu(uint32_t command_id, uint32_t sequence, uint32_t status = 0) {
  // The length field is not set: the encoder works it out from the finished PDU.
  Dictionary d;
  d.SetNumber(kKeyCommandId, kSxTypeLong, command_id);
  d.SetNumber(kKeyCommandStatus, kSxTypeLong, status);
  d.SetNumber(kKeySequenceNumber, kSxTypeLong, sequence);
  return d;
}

// The page of the fixture, filled as the engine fills it: typed as the engine adds the keys, with
// template keys the PDU does not have mixed in (they must be ignored).
Dictionary EngineSubmit() {
  Dictionary d = Pdu(kSubmitSm, 7);
  d.SetBytes("SOURCE_ADDR", kSxTypeString, "1234");
  d.SetBytes("DESTINATION_ADDR", kSxTypeString, "4915551234");
  d.SetNumber("SOURCE_ADDR_TON", kSxTypeChar, 2);
  // An Integer among Chars on purpose: the encoder must write one byte for either type.
  d.SetNumber("SOURCE_ADDR_NPI", kSxTypeInteger, 1);
  d.SetNumber("DEST_ADDR_TON", kSxTypeChar, 1);
  d.SetNumber("DEST_ADDR_NPI", kSxTypeChar, 1);
  d.SetNumber("REGISTERED_DELIVERY", kSxTypeChar, 1);
  d.SetBytes("SCHEDULE_DELIVERY_TIME", kSxTypeString, "");
  // Five bytes, the last of them outside ASCII. No key carries the message length, so the encoder
  // has to count it.
  d.SetBytes("SHORT_MESSAGE", kSxTypeBinary, "Hi @\xe9");
  d.SetBytes("MESSAGE_ID", kSxTypeString, "not part of submit_sm");
  return d;
}

// Numbers and bytes of every key of `want` are found in `got` (types may differ: the decoder types
// what it reads by field width).
void ExpectSameValues(const Dictionary& want, const Dictionary& got) {
  // The check goes one way: keys that only `got` has are accepted, such as fields the decoder
  // reads but the test did not set.
  for (const auto& [key, value] : want.values()) {
    const SxValue* g = got.Find(key);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(g, nullptr) << key << " missing";
    if (value.IsNumber()) {
      EXPECT_EQ(g->number, value.number) << key;
    } else {
      EXPECT_EQ(g->bytes, value.bytes) << key;
    }
  }
}

TEST(PduCodecTest, EncodesSubmitSmByteForByte) {
  std::string bytes;
  std::string why;
  ASSERT_EQ(EncodePdu(EngineSubmit(), &bytes, &why), kSxSuccess) << why;
  std::string want = LoadHexFixture(Fixture("submit_sm.hex"));
  // Both sides are dumped as hex so that a mismatch can be read in the failure message.
  EXPECT_EQ(HexDump(bytes), HexDump(want));
}

TEST(PduCodecTest, DecodesDeliveryReceiptWithOptionalParameters) {
  Dictionary got;
  std::string why;
  ASSERT_EQ(DecodePdu(LoadHexFixture(Fixture("deliver_sm_receipt.hex")), &got, &why), kSxSuccess) << why;
  Dictionary want = Pdu(kDeliverSm, 42);
  want.SetBytes("SOURCE_ADDR", kSxTypeString, "4915");
  want.SetBytes("DESTINATION_ADDR", kSxTypeString, "1234");
  want.SetNumber("DEST_ADDR_TON", kSxTypeChar, 2);
  want.SetNumber("ESM_CLASS", kSxTypeChar, 4);
  want.SetBytes("SHORT_MESSAGE", kSxTypeBinary, "id:0123456789 sub:001 stat:DELIVRD err:000 text:");
  want.SetBytes("RECEIPTED_MESSAGE_ID", kSxTypeString, "5a000001");
  want.SetNumber("MESSAGE_STATE", kSxTypeChar, 2);
  // The codec has no name for this tag. It keeps such a parameter as Binary under a key made from
  // the tag in hex, which is what lets it be encoded again below.
  want.SetBytes("TLV_1403", kSxTypeBinary, "\xab\xcd");
  ExpectSameValues(want, got);
  // The types follow the field: message bytes are Binary, a one-byte number is a Char and a
  // four-byte header number is a Long.
  EXPECT_EQ(got.Find("SHORT_MESSAGE")->type, kSxTypeBinary);
  EXPECT_EQ(got.Find("ESM_CLASS")->type, kSxTypeChar);
  EXPECT_EQ(got.Find(kKeySequenceNumber)->type, kSxTypeLong);

  // What was read goes out again unchanged, the unnamed parameter included.
  std::string again;
  ASSERT_EQ(EncodePdu(got, &again, &why), kSxSuccess) << why;
  EXPECT_EQ(HexDump(again), HexDump(LoadHexFixture(Fixture("deliver_sm_receipt.hex"))));
}

TEST(PduCodecTest, EveryPduSurvivesEncodeAndDecode) {
  struct Case {
    const char* label;
    Dictionary pdu;
  };
  Dictionary bind = Pdu(kBindTransmitter, 1);
  bind.SetBytes("SYSTEM_ID", kSxTypeString, "qvnx");
  bind.SetBytes("PASSWORD", kSxTypeString, "secret");
  bind.SetBytes("SYSTEM_TYPE", kSxTypeString, "PC");
  bind.SetNumber("INTERFACE_VERSION", kSxTypeChar, 0x33);
  bind.SetNumber("ADDR_TON", kSxTypeInteger, 1);
  bind.SetNumber("ADDR_NPI", kSxTypeInteger, 1);
  // A response has the command id of its request with the response bit added.
  Dictionary bind_resp = Pdu(kBindReceiver | kResponseBit, 2);
  bind_resp.SetBytes("SYSTEM_ID", kSxTypeString, "SMSC");
  bind_resp.SetNumber("SC_INTERFACE_VERSION", kSxTypeChar, 0x34);
  Dictionary submit = EngineSubmit();
  // The encoder ignores this key, so it would never come back, and ExpectSameValues would report
  // it as missing.
  submit.Erase("MESSAGE_ID");
  submit.SetNumber("USER_MESSAGE_REFERENCE", kSxTypeInteger, 0x1234);
  // 300 bytes are more than SHORT_MESSAGE may hold (254) and more than one length byte can
  // express, so both bytes of the parameter's length are used.
  submit.SetBytes("MESSAGE_PAYLOAD", kSxTypeBinary, std::string(300, 'x'));
  // 0x7FFFFFFF is the highest sequence number SMPP allows.
  Dictionary submit_resp = Pdu(kSubmitSm | kResponseBit, 0x7FFFFFFF);
  submit_resp.SetBytes("MESSAGE_ID", kSxTypeString, "5a000001");
  Case cases[] = {
      {"bind_transmitter", bind},
      {"bind_receiver_resp with sc_interface_version", bind_resp},
      {"submit_sm with optional parameters", submit},
      {"submit_sm_resp", submit_resp},
      {"enquire_link", Pdu(kEnquireLink, 9)},
      {"unbind_resp", Pdu(kUnbind | kResponseBit, 10)},
      {"generic_nack", Pdu(kGenericNack, 11, kStatusInvalidCommandId)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes;
    std::string why;
    ASSERT_EQ(EncodePdu(c.pdu, &bytes, &why), kSxSuccess) << why;
    // The length field counts the whole PDU, its own header included.
    ASSERT_EQ(ReadHeader(bytes).length, bytes.size());
    Dictionary back;
    ASSERT_EQ(DecodePdu(bytes, &back, &why), kSxSuccess) << why;
    ExpectSameValues(c.pdu, back);
  }
}

TEST(PduCodecTest, ErrorResponseWithoutBodyDecodes) {
  // An SMSC answers a refused submit or bind with the bare header.
  std::string bare("\x00\x00\x00\x10\x80\x00\x00\x04\x00\x00\x00\x58\x00\x00\x00\x03", 16);
  // The header above reads: length 16, submit_sm_resp (0x80000004), status 0x58, sequence 3. The
  // non-zero status is what makes the missing body acceptable; with status 0 the same response is
  // refused in the next test.
  Dictionary got;
  std::string why;
  ASSERT_EQ(DecodePdu(bare, &got, &why), kSxSuccess) << why;
  EXPECT_EQ(got.Number(kKeyCommandStatus), 0x58u);
  // The key is absent, not present with an empty text.
  EXPECT_EQ(got.Find("MESSAGE_ID"), nullptr);
}

TEST(PduCodecTest, RefusesUndecodableBytes) {
  auto header = [](uint32_t length, uint32_t id, uint32_t status = 0) {
    std::string h;
    for (uint32_t v : {length, id, status, 5u}) {
      // Highest byte first, as SMPP numbers are sent: a length of 16 becomes 00 00 00 10. The last
      // of the four values, 5, is the sequence number.
      for (int i = 3; i >= 0; --i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return h;
  };
  // A whole PDU around `body`, its length right.
  auto pdu = [&](uint32_t id, const std::string& body) {
    // With a correct length ("abc" gives 19) the PDU passes the length check, so a failure must
    // come from the body.
    return header(static_cast<uint32_t>(16 + body.size()), id) + body;
  };
  // deliver_sm up to sm_length: empty texts and zero numbers.
  const std::string deliver_head = std::string(1, '\0') + std::string(2, '\x01') + std::string(1, '\0') +
                                   std::string(2, '\x01') + std::string(1, '\0') + std::string(9, '\0');
  // The three optional-parameter cases use one tag. Three bytes are too few for tag and length,
  // which take four; five bytes announce a two-byte value and hold one; six bytes are complete,
  // but the value is two bytes where the parameter has one. The strings are built with explicit
  // sizes because they contain NULs.
  struct Case {
    const char* label;
    std::string bytes;
    uint32_t want;
  } cases[] = {
      {"shorter than a header", std::string(12, '\0'), kSxErrPduLength},
      {"length field disagrees", header(20, kEnquireLink), kSxErrPduLength},
      {"unknown command", header(16, 0x00000103), kSxErrUnknownCommand},
      {"successful response without its body", header(16, kSubmitSm | kResponseBit), kSxErrMalformedPdu},
      {"text without NUL", pdu(kSubmitSm | kResponseBit, "abc"), kSxErrMalformedPdu},
      {"sm_length beyond the end", pdu(kDeliverSm, deliver_head + "\x05" + "ab"), kSxErrMalformedPdu},
      {"optional parameter cut short", pdu(kEnquireLink, std::string("\x04\x27\x00", 3)), kSxErrMalformedPdu},
      {"optional parameter longer than the PDU", pdu(kEnquireLink, std::string("\x04\x27\x00\x02\x01", 5)),
       kSxErrMalformedPdu},
      {"one-byte parameter of two bytes", pdu(kEnquireLink, std::string("\x04\x27\x00\x02\x01\x02", 6)),
       kSxErrMalformedPdu},
  };
  // Guards against a wrong deliver_head: with length 2 and "ab" the PDU is complete, so the case
  // with length 5 fails only for the three bytes it lacks. It also shows that the reason may be
  // left out.
  Dictionary whole;
  ASSERT_EQ(DecodePdu(pdu(kDeliverSm, deliver_head + "\x02" + "ab"), &whole, nullptr), kSxSuccess)
      << "the deliver_sm the cases cut must itself decode";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Dictionary got;
    std::string why;
    EXPECT_EQ(DecodePdu(c.bytes, &got, &why), c.want);
    EXPECT_FALSE(why.empty());
  }
}

TEST(PduCodecTest, RefusesValuesThatDoNotFitTheirField) {
  // Pairs of rows mark the limits: an address field of 21 bytes includes the NUL, so 20 characters
  // fit, and a message may have 254 bytes. A TON of 256 is one above what a byte holds, and -1
  // arrives as 0xFFFFFFFF, far beyond it.
  struct Case {
    const char* label;
    const char* key;
    // Type, number and bytes. In the last row the literal is split after \0, because "\034" would
    // be read as one octal escape.
    SxValue value;
    uint32_t want;
  } cases[] = {
      {"address of 21 characters", "DESTINATION_ADDR", {kSxTypeString, 0, std::string(21, '1')}, kSxErrRange},
      {"address of 20 characters fits", "DESTINATION_ADDR", {kSxTypeString, 0, std::string(20, '1')}, kSxSuccess},
      {"message of 255 bytes", "SHORT_MESSAGE", {kSxTypeBinary, 0, std::string(255, 'x')}, kSxErrRange},
      {"message of 254 bytes fits", "SHORT_MESSAGE", {kSxTypeBinary, 0, std::string(254, 'x')}, kSxSuccess},
      {"TON of 256", "SOURCE_ADDR_TON", {kSxTypeInteger, 256, ""}, kSxErrRange},
      {"negative NPI", "DEST_ADDR_NPI", {kSxTypeInteger, static_cast<uint32_t>(-1), ""}, kSxErrRange},
      {"text for a number", "DATA_CODING", {kSxTypeString, 0, "0"}, kSxErrType},
      {"number for a text", "SOURCE_ADDR", {kSxTypeLong, 1234, ""}, kSxErrType},
      {"NUL inside an address", "SOURCE_ADDR", {kSxTypeString, 0, std::string("12\0" "34", 5)}, kSxErrArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Dictionary d = EngineSubmit();
    // Replaces one value of a submit that otherwise encodes, so the result depends on that value
    // alone.
    d.Set(c.key, c.value);
    std::string bytes = "untouched";
    std::string why;
    EXPECT_EQ(EncodePdu(d, &bytes, &why), c.want);
    if (c.want != kSxSuccess) {
      // A failed encode must leave the caller's string as it was, without a partly written PDU.
      EXPECT_EQ(bytes, "untouched");
      EXPECT_NE(why.find(c.key), std::string::npos) << why;
    }
  }
  Dictionary unknown = Pdu(0x00000103, 1);
  std::string bytes;
  // The encoder has its own code for an unknown command, different from the decoder's
  // kSxErrUnknownCommand.
  EXPECT_EQ(EncodePdu(unknown, &bytes, nullptr), kSxErrCommand);
}

TEST(PduCodecTest, DumpHidesThePasswordAndEscapesBytes) {
  Dictionary bind = Pdu(kBindReceiver, 3);
  bind.SetBytes("SYSTEM_ID", kSxTypeString, "qvnx");
  bind.SetBytes("PASSWORD", kSxTypeString, "s3cret");
  std::string line = DumpPdu(bind);
  // The secret must appear nowhere in the line, while the check on "password=<hidden>" below makes
  // sure the field itself is still shown.
  EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_NE(line.find("bind_receiver seq=3"), std::string::npos) << line;
  EXPECT_NE(line.find("system_id=\"qvnx\""), std::string::npos) << line;
  EXPECT_NE(line.find("password=<hidden>"), std::string::npos) << line;

  std::string submit = DumpPdu(EngineSubmit());
  // The doubled backslash stands for one in the dump: the byte 0xE9 is printed as the four
  // characters \xe9, while '@' stays as it is.
  EXPECT_NE(submit.find("short_message=\"Hi @\\xe9\""), std::string::npos) << submit;
}

}  // namespace
}  // namespace qvnx::smsc
