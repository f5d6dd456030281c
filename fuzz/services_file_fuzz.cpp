// Services.dat: the records one after another, read the way the service list reads the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/binary/little_endian.h"
#include "common/services/services_record.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  binary::ByteReader in(file);
  uint16_t version = 0;
  while (in.ReadU16(version)) {
    ServiceProviderEntry entry;
    if (!DecodeServiceRecord(in, version, entry)) break;
    // A record that was read is written as the current version, which reads back to the same record.
    if (!FitsServiceRecord(entry)) continue;
    binary::ByteWriter out;
    EncodeServiceRecord(entry, out);
    binary::ByteReader back(out.bytes());
    uint16_t written_version = 0;
    ServiceProviderEntry again;
    FUZZ_CHECK(back.ReadU16(written_version) && written_version == kServiceRecordVersion);
    FUZZ_CHECK(DecodeServiceRecord(back, written_version, again) && back.remaining() == 0);
    binary::ByteWriter twice;
    EncodeServiceRecord(again, twice);
    FUZZ_CHECK(twice.bytes() == out.bytes());
  }
  return 0;
}
