#pragma once
// Encoding, decoding and dumping of SMPP PDUs, all three driven by the tables of pdu_fields.cpp.
// Pure functions: no state, any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/smsc/dictionary.h"

namespace qvnx::smsc {

struct PduHeader {
  uint32_t length = 0;
  uint32_t command_id = 0;
  uint32_t status = 0;
  uint32_t sequence = 0;
};

// The header at the start of `bytes` (at least kHeaderSize of them).
PduHeader ReadHeader(std::string_view bytes);

// The PDU that COMMAND_ID names, with COMMAND_STATUS and SEQUENCE_NUMBER from the dictionary (0 when
// absent), every body field from its key (0 or empty when absent) and the optional parameters whose
// keys are present. Keys the PDU does not have are ignored. Returns kSxSuccess, or kSxErrCommand,
// kSxErrType, kSxErrRange, kSxErrArgument with `why` naming the key; nothing is written then.
[[nodiscard]] uint32_t EncodePdu(const Dictionary& pdu, std::string* out, std::string* why);

// One whole PDU (command_length = bytes.size()) into keyed values: the header as Long, Int8 fields as
// Char, other integers as Long, C-strings as String, the short message and octet TLVs as Binary.
// A response with a non-zero status may come without body. Returns kSxSuccess, or kSxErrPduLength,
// kSxErrUnknownCommand, kSxErrMalformedPdu with `why`; `out` then holds at least the header.
[[nodiscard]] uint32_t DecodePdu(std::string_view bytes, Dictionary* out, std::string* why);

// One line for logs and traces: command name, sequence, status and every field present, texts quoted
// with bytes outside printable ASCII as \xNN. The password is never shown.
std::string DumpPdu(const Dictionary& pdu);

}  // namespace qvnx::smsc
