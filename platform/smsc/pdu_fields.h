#pragma once
// The one declaration of the PDUs the kit speaks (SMPP v3.4): for each command its name and the
// mandatory body fields in wire order, and the optional parameters (TLVs) the kit names. The encoder,
// the decoder and the dump (pdu_codec.cpp) are all driven by these tables; nothing else knows a field.

#include <cstdint>
#include <span>
#include <string_view>

namespace qvnx::smsc {

enum class FieldKind : uint8_t {
  kInt8,          // 1-byte integer
  kInt16,         // 2-byte integer, big-endian
  kInt32,         // 4-byte integer, big-endian
  kCString,       // C-octet string: bytes then NUL; `max` counts the NUL
  kOctets,        // TLV value: raw bytes, at most `max`
  kShortMessage,  // sm_length (1 byte) then that many bytes, at most `max`
};

struct FieldSpec {
  std::string_view key;  // dictionary key (the dump writes it in lower case)
  FieldKind kind;
  uint16_t max;  // size limit of text fields, 0 for integers
};

struct PduSpec {
  uint32_t command_id;
  std::string_view name;
  std::span<const FieldSpec> body;
};

struct TlvSpec {
  uint16_t tag;
  FieldSpec field;
};

constexpr uint32_t kResponseBit = 0x80000000u;
constexpr uint32_t kGenericNack = 0x80000000u;
constexpr uint32_t kBindReceiver = 0x00000001u;
constexpr uint32_t kBindTransmitter = 0x00000002u;
constexpr uint32_t kSubmitSm = 0x00000004u;
constexpr uint32_t kDeliverSm = 0x00000005u;
constexpr uint32_t kUnbind = 0x00000006u;
constexpr uint32_t kBindTransceiver = 0x00000009u;
constexpr uint32_t kEnquireLink = 0x00000015u;

// SMPP header: command_length, command_id, command_status, sequence_number.
constexpr uint32_t kHeaderSize = 16;

// command_status values the kit itself sends.
constexpr uint32_t kStatusInvalidMessageLength = 0x00000001;  // ESME_RINVMSGLEN
constexpr uint32_t kStatusInvalidCommandLength = 0x00000002;  // ESME_RINVCMDLEN
constexpr uint32_t kStatusInvalidCommandId = 0x00000003;      // ESME_RINVCMDID
constexpr uint32_t kStatusSystemError = 0x00000008;           // ESME_RSYSERR

const PduSpec* FindPdu(uint32_t command_id);

const TlvSpec* FindTlv(uint16_t tag);
const TlvSpec* FindTlv(std::string_view key);
std::span<const TlvSpec> AllTlvs();

// Keys of TLVs the kit does not name: "TLV_" and the tag as four upper-case hex digits.
bool ParseRawTlvKey(std::string_view key, uint16_t* tag);

}  // namespace qvnx::smsc
