// The message descriptions qvnx-mta reads (envelope, recipients, attachments as text sections).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/mapi/envelope_text.h"
#include "platform/mapi/message_data.h"

using namespace qvnx::mapi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MessageData message;
  std::string error;
  if (!ParseEnvelopeDescription(text, message, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  ListLine("1", message);
  DumpMessage("Inbox", "1", message);
  // A described message is stored as a message file that reads back.
  MessageData stored;
  FUZZ_CHECK(DecodeMessage(EncodeMessage(message), stored));
  return 0;
}
