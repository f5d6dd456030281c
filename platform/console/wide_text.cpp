/*
 * Converts between Windows-1252 and UTF-16 by way of UTF-8, and builds terminated wide copies in
 * task memory for callers to free.
 */
#include "platform/console/wide_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/cp1252.h"

namespace qvnx::console {

std::u16string AnsiToWide(std::string_view ansi) { return base::Utf8ToUtf16(base::AnsiToUtf8(ansi)); }

std::string WideToAnsi(std::u16string_view wide) { return base::Utf8ToAnsi(base::Utf16ToUtf8(wide)); }

std::u16string_view WideView(LPCOLESTR text) {
  if (text == nullptr) return {};
  size_t n = 0;
  while (text[n] != 0) ++n;
  return std::u16string_view(text, n);
}

// The size leaves one extra unit for the terminator, so an empty text still gets a valid block.
LPOLESTR NewWideString(std::u16string_view wide) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (p == nullptr) return nullptr;
  if (!wide.empty()) std::memcpy(p, wide.data(), wide.size() * sizeof(OLECHAR));
  p[wide.size()] = 0;
  return p;
}

// The explicit view selects the UTF-16 overload, and the temporary string lives until the copy is
// made.
LPOLESTR NewWideString(std::string_view ansi) { return NewWideString(std::u16string_view(AnsiToWide(ansi))); }

}  // namespace qvnx::console

// Task memory is the C heap, which every library of the process shares.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(void* block) { std::free(block); }
