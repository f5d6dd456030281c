/*
 * Turns names, times and message values into text fit for paths and one-line log records, each
 * function returning a new value and keeping no state.
 */
#include "QVNXGateway/log/log_text.h"

#include <algorithm>

namespace logtext {

std::string JoinDirectory(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool IsPlainFileName(std::string_view name) {
  // The explicit length 4 keeps the NUL in the set; without it the view would end just before that
  // byte.
  if (name.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos) return false;
  // all_of is true for an empty range, so the empty name is refused here too.
  return !std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; });
}

std::string LocalTimeText(time_t t, const char* format) {
  struct tm local {};
  localtime_r(&t, &local);
  char buf[64];
  // strftime returns 0 when the result does not fit in the buffer, which gives an empty string.
  size_t n = strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

std::string LineStamp(time_t t) { return LocalTimeText(t, "%m/%d/%Y,%H:%M:%S,"); }

std::string WorkFileStamp(time_t t) { return LocalTimeText(t, "%Y-%m-%d %H:%M:%S"); }

std::string CleanLineValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\r' || c == '\n') continue;
    out += c == '"' ? '\'' : c;
  }
  return out;
}

std::string CleanWorkValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string CleanPageText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7F) c = ' ';
  }
  return out;
}

}  // namespace logtext
