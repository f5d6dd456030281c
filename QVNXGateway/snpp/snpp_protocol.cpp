/*
 * Text helpers that share no state: two parsers turn an access entry or a reply line into a
 * struct, starting from its defaults so that unusable input returns those, and the rest judge
 * reply codes or trim text.
 */
#include "QVNXGateway/snpp/snpp_protocol.h"

#include "common/device/entry_fields.h"
#include "platform/base/strings.h"

SnppEntry ParseSnppEntry(std::string_view entry) {
  using namespace device::snpp_field;
  SnppEntry out;
  const std::optional<device::EntryFields> fields = device::ReadEntry(device::EntryProtocol::kSnpp, entry);
  if (!fields) return out;
  out.Host = fields->Text(kHost);
  out.Port = fields->Number(kPort);
  out.Tls = fields->Flag(kTls);
  out.PagesPerConnection = fields->Limit(kPagesPerConnection);
  out.User = fields->Text(kUser);
  out.Password = fields->Text(kPassword);
  out.MaxCharacters = fields->Limit(kMaxLength);
  return out;
}

SnppReply ParseReplyLine(std::string_view line) {
  SnppReply reply;
  // Seven characters are the least that leave any text: "250 A\r\n" gives code 250 and text "A".
  if (line.size() < 7) return reply;
  reply.Code = qvnx::base::AtoI32(line.substr(0, 3));
  std::string_view text = line.substr(4);
  if (text.size() > 2) text.remove_suffix(2);
  reply.Text = std::string(text);
  return reply;
}

bool IsRefused(int32_t code) { return code == kNoReply || (code >= 400 && code <= 599); }

bool EndsConnection(int32_t code) { return code >= 400 && code <= 499; }

std::string ClaimIdOf(std::string_view replyText) {
  size_t end = 0;
  while (end < replyText.size() && (replyText[end] == ' ' || (replyText[end] >= '0' && replyText[end] <= '9'))) {
    ++end;
  }
  std::string_view id = replyText.substr(0, end);
  if (!id.empty() && id.front() == ' ') id.remove_prefix(1);
  // " 12 345 queued" yields the run " 12 345 " and so "12 345". A run of one blank is already
  // empty here, hence the second test before back().
  if (!id.empty() && id.back() == ' ') id.remove_suffix(1);
  return std::string(id);
}

std::string AfterFirstWord(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank + 1 >= text.size()) return std::string(text);
  return std::string(text.substr(blank + 1));
}

std::string CleanArgument(std::string_view argument) {
  std::string out;
  out.reserve(argument.size());
  for (char c : argument) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be dropped with the
    // control characters.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) out.push_back(c);
  }
  return out;
}
