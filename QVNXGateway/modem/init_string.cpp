// CModemList::AdjustInitString: the configured init string, as sent after "AT" for a call's speed.
//
// Init strings are written for 300 baud; the speed setting of the first modem dialect found in the
// string is rewritten for the call's speed, and "%BAUD1" becomes the speed itself. A string that
// begins with "=" is sent as it is (after "AT" is taken off).
#include <array>
#include <string>
#include <string_view>

#include "QVNXGateway/modem/modem_list.h"
#include "platform/base/strings.h"

namespace {

// The speeds a dialect knows, in the order of the tables below.
constexpr std::array<int32_t, 13> kSpeeds = {1200,  2400,  4800,  7200,  9600,  12000, 14400,
                                             16800, 19200, 21600, 24000, 26400, 28800};

int SpeedIndex(int32_t baud) {
  for (size_t i = 0; i < kSpeeds.size(); ++i) {
    if (kSpeeds[i] == baud) return static_cast<int>(i);
  }
  return -1;
}

std::string Speed(int32_t baud) { return std::to_string(baud); }

using TokenFor = std::string (*)(int32_t baud, int index);

struct Dialect {
  std::string_view tokens_at_300[2];  // looked for in this order
  TokenFor token;
};

const Dialect kDialects[] = {
    {{"&N1"}, [](int32_t, int i) { return "&N" + std::to_string(i + 2); }},
    {{"S37=3", "S37=1"},
     [](int32_t, int i) {
       static constexpr int kValues[] = {5, 6, 7, 8, 9, 10, 11, 26, 12, 33, 29, 34, 15};
       return "S37=" + std::to_string(kValues[i]);
     }},
    {{"+MS=64,0,300,300"},
     [](int32_t b, int i) { return i == 0 ? std::string("+MS=69,0,1200,1200") : "+MS=11,0," + Speed(b) + "," + Speed(b); }},
    {{"+MS=B103,0,300,300,300,300"},
     [](int32_t b, int i) {
       const std::string s = Speed(b);
       return (i == 0 ? "+MS=B212,0," : "+MS=V34,0,") + s + "," + s + "," + s + "," + s;
     }},
    {{"+MS=B103,0,300,300"},
     [](int32_t b, int i) { return (i == 0 ? "+MS=B212,0," : "+MS=V34,0,") + Speed(b) + "," + Speed(b); }},
    {{"+MS=103,0,300,300"},
     [](int32_t b, int i) {
       static constexpr const char* kModes[] = {"212", "122", "32"};
       return std::string("+MS=") + (i < 3 ? kModes[i] : "34") + ",0," + Speed(b) + "," + Speed(b);
     }},
    {{"%B300"}, [](int32_t b, int) { return "%B" + Speed(b); }},
    {{"$MB300"}, [](int32_t b, int) { return "$MB" + Speed(b); }},
};

// Where `token` occurs as a whole setting from `from` on: not followed by a further digit, so that
// "&N1" is not found inside "&N14" nor "S37=1" inside "S37=12".
size_t FindToken(const std::string& text, std::string_view token, size_t from = 0) {
  for (size_t at = text.find(token, from); at != std::string::npos; at = text.find(token, at + 1)) {
    const size_t end = at + token.size();
    if (end >= text.size() || text[end] < '0' || text[end] > '9') return at;
  }
  return std::string::npos;
}

void ReplaceTokens(std::string& text, std::string_view token, const std::string& with) {
  for (size_t at = FindToken(text, token); at != std::string::npos; at = FindToken(text, token, at + with.size())) {
    text.replace(at, token.size(), with);
  }
}

void RewriteDialect(std::string& init, int32_t baud) {
  for (const Dialect& d : kDialects) {
    for (std::string_view token : d.tokens_at_300) {
      if (token.empty() || FindToken(init, token) == std::string::npos) continue;
      const int index = SpeedIndex(baud);
      if (index >= 0) ReplaceTokens(init, token, d.token(baud, index));
      return;  // only the first dialect found is rewritten
    }
  }
}

void ReplaceBaudMarker(std::string& init, int32_t baud) {
  if (baud != 300 && SpeedIndex(baud) < 0) return;
  qvnx::base::ReplaceAll(init, "%BAUD1", Speed(baud));
}

}  // namespace

std::string CModemList::AdjustInitString(std::string init, int32_t baud) {
  const bool literal = init.starts_with("=");
  if (literal) init.erase(0, 1);
  if (init.starts_with("AT")) init.erase(0, 2);
  if (literal) return init;
  RewriteDialect(init, baud);
  ReplaceBaudMarker(init, baud);
  return init;
}
