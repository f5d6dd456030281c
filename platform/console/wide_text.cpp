#include "platform/console/wide_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/cp1252.h"

namespace qvnx::console {

namespace {

// UTF-8 <-> UTF-16 for the code points Windows-1252 can hold (all in the basic plane).
std::u16string Utf8ToWide(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = '?';
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    }
    out += static_cast<char16_t>(cp);
    i += n;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view w) {
  std::string out;
  for (char16_t ch : w) {
    uint32_t cp = ch;
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = '?';
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::u16string AnsiToWide(std::string_view ansi) { return Utf8ToWide(base::AnsiToUtf8(ansi)); }

std::string WideToAnsi(std::u16string_view wide) { return base::Utf8ToAnsi(WideToUtf8(wide)); }

std::u16string_view WideView(LPCOLESTR text) {
  if (text == nullptr) return {};
  size_t n = 0;
  while (text[n] != 0) ++n;
  return std::u16string_view(text, n);
}

std::string Utf8ToAnsiText(std::string_view utf8) { return base::Utf8ToAnsi(utf8); }

LPOLESTR NewWideString(std::u16string_view wide) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (p == nullptr) return nullptr;
  if (!wide.empty()) std::memcpy(p, wide.data(), wide.size() * sizeof(OLECHAR));
  p[wide.size()] = 0;
  return p;
}

LPOLESTR NewWideString(std::string_view ansi) { return NewWideString(std::u16string_view(AnsiToWide(ansi))); }

}  // namespace qvnx::console

// Task memory is the C heap, which every library of the process shares.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(void* block) { std::free(block); }
