// Status records of services ($QVNX_ROOT/run/<service>.status), as the control tools read them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/service/service_status.h"

using namespace qvnx::service;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  StatusRecord record;
  record.pid = 7;
  const bool read = ParseStatusRecord(text, record);
  // A text without any "key=value" line is no record; whatever it held before is gone either way.
  FUZZ_CHECK(read == (text.find('=') != std::string_view::npos));
  if (!read) {
    FUZZ_CHECK(record.pid == 0 && record.name.empty());
    return 0;
  }
  // A record reads back as it was written: every number keeps its value, and so does a name that a
  // service can have (a corrupt name with control bytes is not written by any service).
  const std::string written = FormatStatusRecord(record);
  StatusRecord again;
  FUZZ_CHECK(ParseStatusRecord(written, again));
  FUZZ_CHECK(again.pid == record.pid && again.start_time == record.start_time && again.sequence == record.sequence);
  const ServiceStatus& s = record.status;
  const ServiceStatus& t = again.status;
  FUZZ_CHECK(s.service_type == t.service_type && s.current_state == t.current_state &&
             s.controls_accepted == t.controls_accepted && s.win32_exit_code == t.win32_exit_code &&
             s.service_specific_exit_code == t.service_specific_exit_code && s.check_point == t.check_point &&
             s.wait_hint == t.wait_hint);
  if (IsValidServiceName(record.name)) FUZZ_CHECK(again.name == record.name && FormatStatusRecord(again) == written);
  // A pid is never negative: no corrupt record can name a process group.
  FUZZ_CHECK(record.pid >= 0);
  return 0;
}
