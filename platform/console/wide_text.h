#pragma once
// Wide (UTF-16) texts at the console's interfaces, and the task memory in which an interface hands
// a new text to its caller (CoTaskMemAlloc / CoTaskMemFree: the receiver frees). The programs' own
// texts are Windows-1252; the conversion here is the one between the two.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console/unknown.h"

namespace qvnx::console {

std::u16string AnsiToWide(std::string_view ansi);
// Characters without a Windows-1252 byte become '?'.
std::string WideToAnsi(std::u16string_view wide);
// The text up to its terminator (an empty text for null).
std::u16string_view WideView(LPCOLESTR text);

}  // namespace qvnx::console

void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);

namespace qvnx::console {
// A new task-memory copy of `ansi` as a terminated wide text; null when memory runs out.
LPOLESTR NewWideString(std::string_view ansi);
LPOLESTR NewWideString(std::u16string_view wide);
}  // namespace qvnx::console
