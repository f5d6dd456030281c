/*
 * Describes each PDU and named optional parameter as constant data and finds the entries by linear
 * search. A command id leads to a PduSpec, whose body span points at an array of fields in wire
 * order; a parameter is reached from its tag or its key. ParseRawTlvKey covers tags without a name
 * by taking the number from the key itself. Pointers handed out refer to these static tables, so
 * they stay valid and are not freed; null means no entry.
 */
#include "platform/smsc/pdu_fields.h"

#include <array>

#include "platform/base/strings.h"

namespace qvnx::smsc {

namespace {

using qvnx::base::HexDigit;

using K = FieldKind;

// Reordering entries changes the byte layout, because the position in the array is the position on
// the wire. The limits include the NUL: PASSWORD with 9 leaves room for 8 characters.
constexpr FieldSpec kBindBody[] = {
    {"SYSTEM_ID", K::kCString, 16},   {"PASSWORD", K::kCString, 9}, {"SYSTEM_TYPE", K::kCString, 13},
    {"INTERFACE_VERSION", K::kInt8, 0}, {"ADDR_TON", K::kInt8, 0},   {"ADDR_NPI", K::kInt8, 0},
    {"ADDRESS_RANGE", K::kCString, 41},
};

constexpr FieldSpec kBindRespBody[] = {
    {"SYSTEM_ID", K::kCString, 16},
};

// submit_sm and deliver_sm share their body.
constexpr FieldSpec kShortMessageBody[] = {
    {"SERVICE_TYPE", K::kCString, 6},
    {"SOURCE_ADDR_TON", K::kInt8, 0},
    {"SOURCE_ADDR_NPI", K::kInt8, 0},
    {"SOURCE_ADDR", K::kCString, 21},
    {"DEST_ADDR_TON", K::kInt8, 0},
    {"DEST_ADDR_NPI", K::kInt8, 0},
    {"DESTINATION_ADDR", K::kCString, 21},
    {"ESM_CLASS", K::kInt8, 0},
    {"PROTOCOL_ID", K::kInt8, 0},
    {"PRIORITY_FLAG", K::kInt8, 0},
    {"SCHEDULE_DELIVERY_TIME", K::kCString, 17},
    {"VALIDITY_PERIOD", K::kCString, 17},
    {"REGISTERED_DELIVERY", K::kInt8, 0},
    {"REPLACE_IF_PRESENT_FLAG", K::kInt8, 0},
    {"DATA_CODING", K::kInt8, 0},
    {"SM_DEFAULT_MSG_ID", K::kInt8, 0},
    {"SHORT_MESSAGE", K::kShortMessage, 254},
};

constexpr FieldSpec kMessageIdBody[] = {
    {"MESSAGE_ID", K::kCString, 65},
};

constexpr std::span<const FieldSpec> kNoBody;

// A response is a separate entry whose id is the request's with bit 31 set: submit_sm is
// 0x00000004, its response 0x80000004. generic_nack is that bit alone, so clearing it gives 0,
// which has no entry.
constexpr PduSpec kPdus[] = {
    {kGenericNack, "generic_nack", kNoBody},
    {kBindReceiver, "bind_receiver", kBindBody},
    {kBindReceiver | kResponseBit, "bind_receiver_resp", kBindRespBody},
    {kBindTransmitter, "bind_transmitter", kBindBody},
    {kBindTransmitter | kResponseBit, "bind_transmitter_resp", kBindRespBody},
    {kBindTransceiver, "bind_transceiver", kBindBody},
    {kBindTransceiver | kResponseBit, "bind_transceiver_resp", kBindRespBody},
    {kSubmitSm, "submit_sm", kShortMessageBody},
    {kSubmitSm | kResponseBit, "submit_sm_resp", kMessageIdBody},
    {kDeliverSm, "deliver_sm", kShortMessageBody},
    {kDeliverSm | kResponseBit, "deliver_sm_resp", kMessageIdBody},
    {kUnbind, "unbind", kNoBody},
    {kUnbind | kResponseBit, "unbind_resp", kNoBody},
    {kEnquireLink, "enquire_link", kNoBody},
    {kEnquireLink | kResponseBit, "enquire_link_resp", kNoBody},
};

// The optional parameters of bind responses, submit_sm and deliver_sm (delivery receipts) and the
// segmentation ones; any other tag travels as a raw "TLV_xxxx" value.
constexpr TlvSpec kTlvs[] = {
    {0x0005, {"DEST_ADDR_SUBUNIT", K::kInt8, 0}},
    {0x001E, {"RECEIPTED_MESSAGE_ID", K::kCString, 65}},
    {0x0204, {"USER_MESSAGE_REFERENCE", K::kInt16, 0}},
    {0x020C, {"SAR_MSG_REF_NUM", K::kInt16, 0}},
    {0x020E, {"SAR_TOTAL_SEGMENTS", K::kInt8, 0}},
    {0x020F, {"SAR_SEGMENT_SEQNUM", K::kInt8, 0}},
    {0x0210, {"SC_INTERFACE_VERSION", K::kInt8, 0}},
    {0x0423, {"NETWORK_ERROR_CODE", K::kOctets, 3}},
    {0x0424, {"MESSAGE_PAYLOAD", K::kOctets, 65535}},
    {0x0427, {"MESSAGE_STATE", K::kInt8, 0}},
};

}  // namespace

const PduSpec* FindPdu(uint32_t command_id) {
  for (const PduSpec& p : kPdus) {
    if (p.command_id == command_id) return &p;
  }
  return nullptr;
}

const TlvSpec* FindTlv(uint16_t tag) {
  for (const TlvSpec& t : kTlvs) {
    if (t.tag == tag) return &t;
  }
  return nullptr;
}

// The match is exact, so "TLV_0424" finds nothing here although tag 0x0424 has the name
// MESSAGE_PAYLOAD.
const TlvSpec* FindTlv(std::string_view key) {
  for (const TlvSpec& t : kTlvs) {
    if (t.field.key == key) return &t;
  }
  return nullptr;
}

std::span<const TlvSpec> AllTlvs() { return kTlvs; }

// `tag` is written only on success, and the number is not checked against kTlvs.
bool ParseRawTlvKey(std::string_view key, uint16_t* tag) {
  if (key.size() != 8 || key.substr(0, 4) != "TLV_") return false;
  uint16_t v = 0;
  for (char c : key.substr(4)) {
    int d = HexDigit(c);
    if (d < 0) return false;
    // For "TLV_1401" the value goes 0x1, 0x14, 0x140, 0x1401; four digits fill 16 bits at most, so
    // the cast loses nothing.
    v = static_cast<uint16_t>(v * 16 + d);
  }
  *tag = v;
  return true;
}

}  // namespace qvnx::smsc
