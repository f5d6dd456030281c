// The compiled-in message tables and the formatting of event texts (FormatMessage rules for the
// inserts the tables use).

#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/base/strings.h"
#include "platform/eventlog/eventlog.h"

namespace qvnx::eventlog {

namespace {

std::shared_mutex g_tables_mutex;
std::unordered_map<uint32_t, std::string>& Tables() {
  static std::unordered_map<uint32_t, std::string> tables;  // guarded by g_tables_mutex
  return tables;
}

// Appends the insert at `text[i]` (just after a "%") and returns the index after it.
size_t AppendInsert(std::string_view text, size_t i, const std::vector<std::string>& strings, std::string& out) {
  char c = text[i];
  if (c >= '1' && c <= '9') {
    size_t start = i - 1;
    size_t n = static_cast<size_t>(c - '0');
    ++i;
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      n = n * 10 + static_cast<size_t>(text[i] - '0');
      ++i;
    }
    // An optional printf form "!s!" follows; insertion strings are always texts.
    if (i < text.size() && text[i] == '!') {
      size_t close = text.find('!', i + 1);
      if (close != std::string_view::npos) i = close + 1;
    }
    // A missing insertion string leaves the place as it is, as the event viewer shows it.
    if (n <= strings.size()) out += strings[n - 1];
    else out += text.substr(start, i - start);
    return i;
  }
  switch (c) {
    case 'n': out += "\r\n"; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    default: out += c;  // "%%", "%.", "%!", "% " give the character itself
  }
  return i + 1;
}

}  // namespace

void RegisterMessageTable(std::span<const MessageText> texts) {
  std::unique_lock lock(g_tables_mutex);
  for (const auto& t : texts) Tables()[t.id] = t.text ? t.text : "";
}

std::string FormatEventText(uint32_t message_id, const std::vector<std::string>& strings) {
  std::string text;
  {
    std::shared_lock lock(g_tables_mutex);
    auto it = Tables().find(message_id);
    if (it == Tables().end()) {
      std::string out = base::Format("The description for Event ID (%u) cannot be found.", message_id & 0xFFFF);
      if (!strings.empty()) {
        out += " The following information is part of the event: ";
        for (size_t i = 0; i < strings.size(); ++i) out += (i ? ", " : "") + strings[i];
        out += ".";
      }
      return out;
    }
    text = it->second;
  }
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    if (text[i + 1] == '0') break;  // "%0" ends the text without its line end
    i = AppendInsert(text, i + 1, strings, out);
  }
  // The tables end every text with CR LF; the event's text does not carry it.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace qvnx::eventlog
