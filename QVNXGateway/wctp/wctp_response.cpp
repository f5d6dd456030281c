#include "QVNXGateway/wctp/wctp_response.h"

#include "QVNXGateway/wctp/wctp_events.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineEnds = "\r\n";

void TrimEnd(std::string& text, std::string_view set) {
  size_t keep = text.find_last_not_of(set);
  text.erase(keep == std::string::npos ? 0 : keep + 1);
}

void TrimStart(std::string& text, std::string_view set) {
  size_t from = text.find_first_not_of(set);
  text.erase(0, from == std::string::npos ? text.size() : from);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The reference `name` (the text between "&" and ";") resolved into `out`; false when it is none.
bool Resolve(std::string_view name, std::string& out) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [n, c] : kNamed) {
    if (name == n) {
      out.push_back(c);
      return true;
    }
  }
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t cp = 0;
  for (char c : digits) {
    int d = (c >= '0' && c <= '9') ? c - '0'
            : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                            : -1;
    if (d < 0) return false;
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  AppendUtf8(out, cp);
  return true;
}

}  // namespace

bool GetAttributeValue(std::string_view response, std::string_view opening, std::string& value) {
  size_t start = response.find(opening);
  if (start == std::string_view::npos) return false;
  start += opening.size();
  size_t end = response.find('"', start);
  if (end == std::string_view::npos) return false;
  value.assign(response.substr(start, end - start));
  return true;
}

bool GetElementText(std::string_view response, std::string_view opening, std::string& text) {
  size_t start = response.find(opening);
  if (start == std::string_view::npos) return false;
  start += opening.size();
  size_t end = response.find("</wctp-", start);
  if (end == std::string_view::npos) return false;
  text.assign(response.substr(start, end - start));
  TrimStart(text, kBlanks);
  TrimEnd(text, kLineEnds);
  TrimEnd(text, kBlanks);
  TrimEnd(text, kLineEnds);
  return true;
}

std::string XmlText(std::string_view scanned) {
  std::string utf8;
  utf8.reserve(scanned.size());
  size_t at = 0;
  while (at < scanned.size()) {
    size_t amp = scanned.find('&', at);
    if (amp == std::string_view::npos) break;
    utf8.append(scanned.substr(at, amp - at));
    size_t semi = scanned.find(';', amp + 1);
    if (semi != std::string_view::npos && semi - amp <= 12 && Resolve(scanned.substr(amp + 1, semi - amp - 1), utf8)) {
      at = semi + 1;
    } else {
      utf8.push_back('&');
      at = amp + 1;
    }
  }
  if (at < scanned.size()) utf8.append(scanned.substr(at));
  return qvnx::base::Utf8ToAnsi(utf8);
}

int32_t ReadSubmitResult(std::string_view response, std::string& lastText) {
  std::string value;
  if (GetAttributeValue(response, "successCode=\"", value)) {
    lastText = "None";
    return qvnx::base::AtoI32(value);
  }
  if (GetAttributeValue(response, "errorCode=\"", value)) {
    std::string text;
    lastText = GetAttributeValue(response, "errorText=\"", text) ? XmlText(text) : std::string("None");
    return qvnx::base::AtoI32(value);
  }
  return 0;
}

WctpQueryStatus ReadQueryStatus(std::string_view response) {
  WctpQueryStatus status;
  if (response.find("type=\"DELIVERED\"") != std::string_view::npos) status.Delivered = 1;
  std::string text;
  if (GetElementText(response, "<wctp-Alphanumeric>", text)) {
    TrimStart(text, kLineEnds);
    status.ReplyText = XmlText(text);
    status.Delivered = 1;
    status.Replied = 1;
  }
  return status;
}

uint32_t WctpResultEvent(int32_t code) {
  switch (code) {
    case 200:
    case 219: return 0;
    case 0: return kEventWctpNoResponse;
    case 400: return WctpEvent(2003);
    case 401: return WctpEvent(2002);
    case 402: return WctpEvent(2001);
    case 403: return WctpEvent(2000);
    default: break;
  }
  if (code >= 300 && code <= 304) return WctpEvent(2011 + static_cast<uint32_t>(code - 300));
  if (code >= 404 && code <= 410) return WctpEvent(2004 + static_cast<uint32_t>(code - 404));
  if (code >= 500 && code <= 504) return WctpEvent(2016 + static_cast<uint32_t>(code - 500));
  return kEventWctpServerRefused;
}
