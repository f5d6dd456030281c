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

constexpr std::string_view kResponses = "%%responses%%";
constexpr std::string_view kAlphanumericStart = "<wctp-Alphanumeric>";
constexpr std::string_view kAlphanumericEnd = "</wctp-Alphanumeric>";

// Each choice as its element: the text between the tags is the choice itself, nothing added.
std::string Choices(const ReplyChoiceList* choices) {
  std::string out;
  if (choices == nullptr) return out;
  for (const std::string& choice : *choices) {
    out.append("<wctp-Choice>").append(XmlEscape(choice)).append("</wctp-Choice>\r\n");
  }
  return out;
}

std::string WithoutResponses(std::string_view text) {
  std::string out;
  size_t at = 0;
  for (size_t mark; (mark = text.find(kResponses, at)) != std::string_view::npos; at = mark + kResponses.size()) {
    out.append(text.substr(at, mark - at));
  }
  return out.append(text.substr(at));
}

// The template with its wctp-Alphanumeric element turned into the multiple choice element of WCTP 1.3:
// "<wctp-MCR>", the message as wctp-MessageText, "%%responses%%" (the choices), "</wctp-MCR>"; the
// template's own "%%responses%%" go. Empty when the template has no wctp-Alphanumeric element.
std::string MultipleChoiceTemplate(std::string_view templateText) {
  const size_t start = templateText.find(kAlphanumericStart);
  if (start == std::string_view::npos) return std::string();
  const size_t content = start + kAlphanumericStart.size();
  const size_t end = templateText.find(kAlphanumericEnd, content);
  if (end == std::string_view::npos) return std::string();
  std::string out = WithoutResponses(templateText.substr(0, start));
  out.append("<wctp-MCR>\r\n<wctp-MessageText>")
      .append(WithoutResponses(templateText.substr(content, end - content)))
      .append("</wctp-MessageText>\r\n")
      .append(kResponses)
      .append("</wctp-MCR>");
  return out.append(WithoutResponses(templateText.substr(end + kAlphanumericEnd.size())));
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
  // With reply choices the page is a multiple choice message; a template without a wctp-Alphanumeric
  // element keeps the choices where its "%%responses%%" stands.
  if (values.ReplyChoices != nullptr && !values.ReplyChoices->empty()) {
    const std::string multipleChoice = MultipleChoiceTemplate(templateText);
    if (!multipleChoice.empty()) return Fill(multipleChoice, substitutions);
  }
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
