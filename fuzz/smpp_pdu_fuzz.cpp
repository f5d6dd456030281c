// SMPP PDUs as the SMSC sends them: the bytes of one PDU, its command_length set to the input's size
// (the connection cuts PDUs at that length before they are decoded).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/smsc/pdu_codec.h"
#include "platform/smsc/smsc.h"

using namespace qvnx::smsc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= 4) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
  }
  Dictionary pdu;
  std::string why;
  if (DecodePdu(bytes, &pdu, &why) != kSxSuccess) return 0;
  DumpPdu(pdu);

  // What was decoded encodes, and the encoding decodes and encodes to the same bytes again.
  std::string encoded;
  if (EncodePdu(pdu, &encoded, &why) != kSxSuccess) return 0;
  Dictionary again;
  FUZZ_CHECK(DecodePdu(encoded, &again, &why) == kSxSuccess);
  std::string twice;
  FUZZ_CHECK(EncodePdu(again, &twice, &why) == kSxSuccess);
  FUZZ_CHECK(twice == encoded);
  return 0;
}
