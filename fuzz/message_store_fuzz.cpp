// Message files of the message store (one message with its recipients and attachments per file).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/mapi/message_data.h"

using namespace qvnx::mapi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MessageData message;
  if (!DecodeMessage(text, message)) return 0;
  // A message that was read is written into a file that reads as the same message.
  std::string written = EncodeMessage(message);
  MessageData again;
  FUZZ_CHECK(DecodeMessage(written, again));
  FUZZ_CHECK(EncodeMessage(again) == written);
  return 0;
}
