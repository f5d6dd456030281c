#include "QVNXGateway/snpp/snpp_protocol.h"

#include "common/device/token.h"
#include "platform/base/strings.h"

SnppEntry ParseSnppEntry(std::string_view entry) {
  SnppEntry out;
  int32_t position = 0;
  std::string field;
  device::GetNextToken(entry, ":", position, field);
  if (!qvnx::base::EqualsNoCase(field, "SNPP")) return out;

  // Each step reads the next field; an empty (or missing) field leaves the default.
  auto next = [&]() -> const std::string& {
    device::GetNextToken(entry, ":", position, field);
    return field;
  };
  out.Host = next();
  if (!next().empty()) out.Port = qvnx::base::AtoI32(field);
  out.Tls = next() == "1";
  if (!next().empty()) {
    const int32_t pages = qvnx::base::AtoI32(field);
    out.PagesPerConnection = pages <= 0 ? -1 : pages;
  }
  out.User = next();
  out.Password = next();
  if (!next().empty()) {
    const int32_t length = qvnx::base::AtoI32(field);
    out.MaxCharacters = length <= 0 ? -1 : length;
  }
  return out;
}

SnppReply ParseReplyLine(std::string_view line) {
  SnppReply reply;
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
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) out.push_back(c);
  }
  return out;
}
