#include "common/device/fallback_chain.h"

#include <string>
#include <vector>

#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "common/device/entry_fields.h"

namespace device {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Narrows `current` to `limit`: 0 means "not set" and takes the limit as it is.
void Narrow(int32_t& current, int32_t limit) {
  if (current == 0 || limit < current) current = limit;
}

std::string DialPrefixed(std::string_view prefix, std::string_view r, std::string_view dialing_prefix,
                         std::string_view area_code) {
  if (IsDirectLine(r)) return std::string(prefix) + std::string(r);
  return std::string(prefix) + ApplyDialRule(r, dialing_prefix, area_code, false);
}

void NarrowByTapEntry(DeviceCallFields& call, const std::string& entry) {
  TapEntryFields tap;
  int32_t max_length = -1;
  if (!ParseTapEntry(entry, tap, max_length)) return;
  if (max_length != -1) Narrow(call.PageLength, max_length);
  else if (call.MaxPageLength < call.PageLength) call.PageLength = call.MaxPageLength;
  int32_t per_call = ReadDecimal(tap.MessagesPerCall);
  if (per_call != 0) Narrow(call.MaxPagesPerCall, per_call);
}

std::string TapForm(std::string_view number, const DeviceCallFields& call) {
  const std::string fields[] = {std::string(number), std::to_string(call.Baud), call.Password,
                                std::to_string(call.MaxPagesPerCall)};
  return BuildEntry(LayoutOf(EntryProtocol::kTap).word, fields);
}

// The entry as the chain reads it: an entry of a protocol with its word as the protocol writes it (no
// blanks around it, its own case), a direct line with fields as the "TAP:" entry it stands for.
std::string ReadForm(std::string_view written) {
  const size_t colon = written.find(':');
  switch (FormOf(written)) {
    case EntryForm::kProtocol:
      return std::string(LayoutOfWord(ProtocolWordOf(written))->word) + std::string(written.substr(colon));
    case EntryForm::kDirectLine:
      return std::string(LayoutOf(EntryProtocol::kTap).word) + ":" + std::string(ProtocolWordOf(written)) +
             std::string(written.substr(colon));
    default:
      return std::string(written);
  }
}

}  // namespace

void NormaliseAccessEntry(DeviceCallFields& call, std::string_view written, std::string_view dialing_prefix,
                          std::string_view area_code) {
  const std::string entry = ReadForm(written);
  std::string normalised;
  if (StartsWith(entry, "TAP:")) {
    normalised = DialPrefixed("TAP:", std::string_view(entry).substr(4), dialing_prefix, area_code);
    NarrowByTapEntry(call, normalised);
  } else if (StartsWith(entry, "DTMF:")) {
    normalised = DialPrefixed("DTMF:", std::string_view(entry).substr(5), dialing_prefix, area_code);
  } else if (FormOf(entry) != EntryForm::kBare) {
    // Another protocol's entry goes unchanged; one that names no protocol too: its address is refused
    // (CheckAccessEntry), so it is never dialled.
    normalised = entry;
  } else if (IsDirectLine(entry)) {
    normalised = TapForm(entry, call);
  } else {
    std::string number = ApplyDialRule(entry, dialing_prefix, area_code, true);
    if (call.Alphanumeric) {
      normalised = TapForm(number, call);
    } else {
      normalised = "DTMF:" + number + ":" + std::to_string(call.DtmfPauseAfterDial) + ":" +
                   std::to_string(call.DtmfPauseAfterPin) + ":" + call.DtmfSeparator;
    }
  }
  call.Chain.push_back(std::move(normalised));
}

bool BuildFallbackChain(DeviceCallFields& call, std::string_view dialing_prefix, std::string_view area_code) {
  const std::vector<std::string> entries = SplitAccessList(call.AccessList);
  if (entries.size() > kMaxAccessEntries) return false;
  for (const std::string& entry : entries) NormaliseAccessEntry(call, entry, dialing_prefix, area_code);
  return true;
}

}  // namespace device
