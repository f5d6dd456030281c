#include "QVNXGateway/wctp/wctp_document.h"

#include <utility>
#include <vector>

namespace {

using Substitutions = std::vector<std::pair<std::string_view, std::string>>;

// One pass over the template: each placeholder found is replaced by its (already escaped) value.
std::string Fill(std::string_view text, const Substitutions& values) {
  std::string out;
  out.reserve(text.size() + 256);
  size_t at = 0;
  while (at < text.size()) {
    size_t mark = text.find("%%", at);
    if (mark == std::string_view::npos) break;
    out.append(text.substr(at, mark - at));
    const std::pair<std::string_view, std::string>* hit = nullptr;
    for (const auto& v : values) {
      if (text.substr(mark, v.first.size()) == v.first) {
        hit = &v;
        break;
      }
    }
    if (hit != nullptr) {
      out.append(hit->second);
      at = mark + hit->first.size();
    } else {
      out.push_back('%');
      at = mark + 1;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

std::string Choices(const ReplyChoiceList* choices) {
  std::string out;
  if (choices == nullptr) return out;
  for (const std::string& choice : *choices) {
    out.append("<wctp-Choice>\r\n").append(XmlEscape(choice)).append("\r\n</wctp-Choice>\r\n");
  }
  return out;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out.append("&#x26;"); break;
      case '<': out.append("&#x3c;"); break;
      case '>': out.append("&#x3e;"); break;
      case '"': out.append("&#x22;"); break;
      case '\'': out.append("&#x27;"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') break;
        out.push_back(c);
    }
  }
  return out;
}

std::string WctpTimestamp(time_t now) {
  struct tm utc {};
  gmtime_r(&now, &utc);
  char buffer[32];
  size_t n = strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  return std::string(buffer, n);
}

std::string BuildSendDocument(std::string_view templateText, const WctpSendValues& values) {
  const Substitutions substitutions = {
      {"%%allowresponse%%", values.AllowResponse ? "true" : "false"},
      {"%%UserID%%", XmlEscape(values.SenderId)},
      {"%%Password%%", XmlEscape(values.SecurityCode)},
      {"%%timestamp%%", XmlEscape(values.Timestamp)},
      {"%%pagerid%%", XmlEscape(values.Pin)},
      {"%%message%%", XmlEscape(values.Message)},
      {"%%responses%%", Choices(values.ReplyChoices)},
  };
  return Fill(templateText, substitutions);
}

std::string BuildQueryDocument(std::string_view templateText, const std::string& senderId, const std::string& pin,
                               const std::string& trackingNumber) {
  const Substitutions substitutions = {
      {"%%UserID%%", XmlEscape(senderId)},
      {"%%pagerid%%", XmlEscape(pin)},
      {"%%trackingnumber%%", XmlEscape(trackingNumber)},
  };
  return Fill(templateText, substitutions);
}
