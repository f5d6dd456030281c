// Access entries and lists as they come from the directory, Services.dat or a caller.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/device/access_entry.h"
#include "common/device/entry_fields.h"
#include "common/device/fallback_chain.h"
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

  // Every protocol's reading, in either split, builds back into the entry it read (a DTMF entry into
  // the part of it that was read), and never reads more than its layout's fields from a DTMF entry.
  for (const EntryLayout& layout : EntryLayouts()) {
    for (EntrySplit split : {EntrySplit::kPlain, EntrySplit::kHostAware}) {
      const std::optional<EntryFields> fields = ReadEntry(layout.protocol, text, split);
      if (!fields) continue;
      const std::vector<std::string>& all = fields->All();
      const std::string rebuilt = BuildEntry(all.front(), std::span(all).subspan(1));
      const bool whole = !layout.rest_in_last || all.size() == layout.fields.size() + 1;
      FUZZ_CHECK(whole ? rebuilt == text : text.starts_with(rebuilt));
      FUZZ_CHECK(!layout.rest_in_last || all.size() <= layout.fields.size() + 1);
    }
  }

  // A masked entry keeps its field count (a bracketed host is one field) and has nothing in its secret
  // field; with a "[" host never closed, nothing but that "[" after its protocol word.
  const std::string masked = MaskAccessEntry(text);
  const int secret = SecretFieldOf(text);
  FUZZ_CHECK(SecretFieldOf(masked) == secret);
  if (secret > 0) {
    const EntryProtocol protocol = LayoutOfWord(ProtocolWordOf(text))->protocol;
    const std::vector<std::string> before = ReadEntry(protocol, text, EntrySplit::kHostAware)->All();
    const std::vector<std::string> after = ReadEntry(protocol, masked, EntrySplit::kHostAware)->All();
    FUZZ_CHECK(after.size() == before.size());
    if (after.size() > 1 && after[1].starts_with('[') && after[1].find(']') == std::string::npos) {
      FUZZ_CHECK(after.size() == 2 && after[1] == "[");
    } else if (static_cast<size_t>(secret) < after.size()) {
      FUZZ_CHECK(after[static_cast<size_t>(secret)].empty());
    }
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
