// Access entries and lists as they come from the directory, Services.dat or a caller.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/device/access_entry.h"
#include "common/device/fallback_chain.h"
#include "common/device/token.h"
#include "fuzz/fuzz_check.h"

using namespace device;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  CommSettings comm;
  ParseCommSettings(text, comm);
  TapEntryFields tap;
  int32_t max_length = -1;
  ParseTapEntry(text, tap, max_length);
  DtmfEntryFields dtmf;
  ParseDtmfEntry(text, dtmf);
  ApplyDialRule(text, "9", "555", true);

  // GetNextToken ends, and its tokens never add up to more than the text.
  int32_t pos = 0;
  std::string token;
  size_t total = 0, calls = 0;
  while (pos != -1) {
    GetNextToken(text, ":;", pos, token);
    total += token.size();
    FUZZ_CHECK(++calls <= text.size() + 2);
  }
  FUZZ_CHECK(total <= text.size());

  // A masked entry keeps its field count (a bracketed host is one field) and has nothing in its secret
  // field; with a "[" host never closed, nothing but that "[" after its protocol word.
  std::string masked = MaskAccessEntry(text);
  int secret = SecretFieldOf(text);
  FUZZ_CHECK(SecretFieldOf(masked) == secret);
  const std::vector<std::string> fields = SplitEntryFields(masked);
  FUZZ_CHECK(fields.size() == SplitEntryFields(text).size());
  if (secret > 0 && fields.size() > 1 && fields[1].starts_with('[') && fields[1].find(']') == std::string::npos) {
    FUZZ_CHECK(fields.size() == 2 && fields[1] == "[");
  } else if (secret > 0 && static_cast<size_t>(secret) < fields.size()) {
    FUZZ_CHECK(fields[static_cast<size_t>(secret)].empty());
  }
  std::string list = MaskAccessList(text);
  FUZZ_CHECK(MaskAccessList(list) == list);

  DeviceCallFields call;
  call.AccessList = text;
  BuildFallbackChain(call, "9", "555");
  call.Alphanumeric = 0;
  BuildFallbackChain(call, "", "");

  if (text.find("(47)") == std::string::npos) {
    std::string rooted = text.empty() || text[0] != '/' ? "/" + text : text;
    FUZZ_CHECK("/" + DecodeWctpPath(EncodeWctpPath(rooted)) == rooted);
    FUZZ_CHECK(EncodeWctpPath(rooted).find('/') == std::string::npos);
  }
  return 0;
}
