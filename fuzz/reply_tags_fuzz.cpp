// Reply tags in an outbound message's text ("[REPLY:yes,no]"): the choices a two-way device offers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXGateway/flow/message_text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::string text = original;
  std::vector<std::string> choices{"kept"};
  message_text::ParseReplyTags(text, choices);

  // Choices are only appended; the text keeps what came before the tag and nothing else.
  FUZZ_CHECK(!choices.empty() && choices[0] == "kept");
  FUZZ_CHECK(original.starts_with(text));
  if (text.size() == original.size()) {
    FUZZ_CHECK(choices.size() == 1);
    return 0;
  }
  // A cut happened: at a tag opening that a "]" closes, and the choices are its pieces, in order.
  const std::string_view rest = std::string_view(original).substr(text.size());
  FUZZ_CHECK(rest.starts_with("[REPLY:") || rest.starts_with("[reply:") || rest.starts_with("[Reply:"));
  const size_t close = rest.find(']');
  FUZZ_CHECK(close != std::string_view::npos && close >= 7);
  std::string joined;
  for (size_t i = 1; i < choices.size(); ++i) {
    FUZZ_CHECK(!choices[i].empty() && choices[i].find(',') == std::string::npos);
    FUZZ_CHECK(choices[i].find(']') == std::string::npos);
    joined += choices[i];
  }
  std::string tag(rest.substr(7, close - 7));
  std::erase(tag, ',');
  FUZZ_CHECK(joined == tag);
  return 0;
}
