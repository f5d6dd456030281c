// Answers of a WCTP gateway to a page request and to a status query, read by their entry points.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QVNXGateway/wctp/wctp_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WctpResponse response = ReadWctpResponse(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string lastText;
  WctpResultEvent(ReadSubmitResult(response, lastText));
  ReadQueryStatus(response);
  return 0;
}
