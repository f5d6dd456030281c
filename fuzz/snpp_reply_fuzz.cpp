// Reply lines of an SNPP server and the texts the engine takes from them (claim id, reply text), and
// the access entry the engine is configured with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QVNXGateway/snpp/snpp_protocol.h"
#include "fuzz/fuzz_check.h"

namespace {

bool IsSubstring(std::string_view part, std::string_view whole) { return whole.find(part) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The line lives in its own buffer of exactly its size, so a read past its end is caught.
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const SnppReply reply = ParseReplyLine(line);
  if (size < 7) {
    FUZZ_CHECK(reply.Code == kNoReply && reply.Text == kNoReplyText);
  } else {
    // The text lies inside the line, after the code and its blank, before the line end.
    FUZZ_CHECK(reply.Text.size() == size - 6 && IsSubstring(reply.Text, line.substr(4)));
    FUZZ_CHECK(reply.Code >= -99 && reply.Code <= 999);
  }
  FUZZ_CHECK(!EndsConnection(reply.Code) || IsRefused(reply.Code));

  const std::string claim = ClaimIdOf(reply.Text);
  FUZZ_CHECK(claim.find_first_not_of(" 0123456789") == std::string::npos && IsSubstring(claim, reply.Text));
  const std::string after = AfterFirstWord(reply.Text);
  FUZZ_CHECK(reply.Text.ends_with(after) && after.size() <= reply.Text.size());

  // A cleaned argument holds no byte that could end or start a command line, and cleaning is done once.
  const std::string clean = CleanArgument(line);
  for (unsigned char c : clean) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
  FUZZ_CHECK(CleanArgument(clean) == clean);

  const SnppEntry entry = ParseSnppEntry(line);
  FUZZ_CHECK(entry.Host.find(':') == std::string::npos && entry.User.find(':') == std::string::npos);
  FUZZ_CHECK(entry.PagesPerConnection == -1 || entry.PagesPerConnection > 0);
  FUZZ_CHECK(entry.MaxCharacters == -1 || entry.MaxCharacters > 0);
  return 0;
}
