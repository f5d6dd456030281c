// WebDAV multistatus answers of the mail server: the calendar search and the out-of-office state.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "QVNXGateway/reminders/webdav_response.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  std::vector<CalendarItem> items;
  if (FAILED(ParseCalendarResponse(body, items))) FUZZ_CHECK(items.empty());
  bool outOfOffice = true;
  if (FAILED(ParseOutOfOfficeResponse(body, outOfOffice))) FUZZ_CHECK(!outOfOffice);
  return 0;
}
