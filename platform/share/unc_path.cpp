/*
 * Splits a network path into server, share and names, checks every part, and joins parts back into
 * text. ParseUncPath checks from left to right, so the first bad part decides the error code. The
 * result is filled only after all checks have passed.
 */
#include "platform/share/unc_path.h"

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"

namespace qvnx::share {

namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsValidLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!IsAlnum(c) && c != '-') return false;
  }
  return true;
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and fall
// under the test for control bytes. As 195 it passes, so UTF-8 names are accepted.
bool IsNameByte(char c, bool allow_wildcards) {
  constexpr std::string_view kRefused = "/\\:\"<>|";
  constexpr std::string_view kWildcards = "*?";
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F || kRefused.find(c) != std::string_view::npos) return false;
  return allow_wildcards || kWildcards.find(c) == std::string_view::npos;
}

bool IsName(std::string_view name, bool allow_wildcards) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (!IsNameByte(c, allow_wildcards)) return false;
  }
  return true;
}

}  // namespace

bool IsValidServerName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  for (const std::string& label : base::Split(name, '.')) {
    if (!IsValidLabel(label)) return false;
  }
  return true;
}

bool IsPlainName(std::string_view name) { return IsName(name, false); }

bool IsPlainPattern(std::string_view pattern) { return IsName(pattern, true); }

uint32_t ParseUncPath(std::string_view text, UncPath& out, bool allow_pattern) {
  // Cleared first, so a failed parse leaves an empty path and not the caller's old one.
  out = UncPath{};
  if (text.empty()) return ERROR_PATH_NOT_FOUND;
  // The whole text is searched for "/" before the server is checked, so \\srv/..\share\x gives
  // ERROR_INVALID_NAME, not ERROR_BAD_NETPATH.
  if (text.size() < 2 || text[0] != '\\' || text[1] != '\\' || text.find('/') != std::string_view::npos) {
    return ERROR_INVALID_NAME;
  }
  std::vector<std::string> parts = base::Split(text.substr(2), '\\');
  if (!IsValidServerName(parts[0])) return ERROR_BAD_NETPATH;
  if (parts.size() < 2 || !IsPlainName(parts[1])) return ERROR_BAD_NET_NAME;
  for (size_t i = 2; i < parts.size(); ++i) {
    // Wildcards are for the last name below the share only; server and share are checked before
    // this loop and never take them.
    bool last = i + 1 == parts.size();
    bool ok = (allow_pattern && last) ? IsPlainPattern(parts[i]) : IsPlainName(parts[i]);
    if (!ok) return ERROR_INVALID_NAME;
  }
  out.server = parts[0];
  out.share = parts[1];
  out.names.assign(parts.begin() + 2, parts.end());
  return ERROR_SUCCESS;
}

std::string FormatUncPath(const UncPath& path) {
  std::string text = "\\\\" + path.server + "\\" + path.share;
  for (const std::string& name : path.names) text += "\\" + name;
  return text;
}

}  // namespace qvnx::share
