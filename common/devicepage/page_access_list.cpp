/*
 * Turns access list text into single entries and joins entries back into text. Records and
 * providers take the same route: text that is empty or opens with a protocol word is cut at its
 * semicolons, while other text is taken whole as a bare number and wrapped into one DTMF or TAP
 * entry. The functions share no state, so they can be called in any order.
 */
#include "common/devicepage/page_access_list.h"

namespace devicepage {

bool HasProtocolWord(std::string_view list) {
  for (std::string_view word : {"TAP:", "SNPP:", "WCTP:", "SMPP:", "SMTP:", "DTMF:"}) {
    if (list.starts_with(word)) return true;
  }
  return false;
}

std::vector<std::string> CutAccessList(std::string_view list) {
  std::vector<std::string> entries;
  // Without this check the loop would give one empty entry for an empty list.
  if (list.empty()) return entries;
  for (size_t start = 0;;) {
    const size_t end = list.find(';', start);
    // A trailing semicolon leaves a last empty part: "a;b;" gives a, b and "", since substr at the
    // very end of the text is still valid.
    entries.emplace_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

namespace {

std::string BareEntry(const char* word, const std::string& number, const std::string& a, const std::string& b,
                      const std::string& c) {
  return std::string(word) + number + ":" + a + ":" + b + ":" + c;
}

}  // namespace

std::vector<std::string> SplitAccessList(const device::DeviceRecord& rec) {
  if (rec.AccessList.empty() || HasProtocolWord(rec.AccessList)) return CutAccessList(rec.AccessList);
  if (rec.Type == "Numeric") {
    return {BareEntry("DTMF:", rec.AccessList, rec.DtmfPauseAfterDial, rec.DtmfPauseAfterPin, rec.DtmfSeparator)};
  }
  return {BareEntry("TAP:", rec.AccessList, rec.LegacyComm, rec.LegacyText, rec.MaxPages)};
}

std::vector<std::string> ServiceAccessList(const ServiceProviderEntry& p, bool numeric_page) {
  if (p.AccessList.empty() || HasProtocolWord(p.AccessList)) return CutAccessList(p.AccessList);
  if (numeric_page) {
    return {BareEntry("DTMF:", p.AccessList, p.DtmfPauseAfterDial, p.DtmfPauseAfterPin, p.DtmfSeparator)};
  }
  return {BareEntry("TAP:", p.AccessList, p.CommSettings, p.Password, std::to_string(p.MaxPages))};
}

std::vector<std::string> WithoutDtmfEntries(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const std::string& e : entries) {
    if (!e.starts_with("DTMF")) kept.push_back(e);
  }
  return kept;
}

std::string JoinAccessList(const std::vector<std::string>& entries) {
  std::string text;
  // A lone empty entry joins to "", which CutAccessList reads back as no entries.
  for (size_t i = 0; i < entries.size(); ++i) text += (i ? ";" : "") + entries[i];
  return text;
}

}  // namespace devicepage
