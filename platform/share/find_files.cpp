/*
 * Lists the regular files of a share directory whose names match a wildcard pattern. The last part
 * of the UNC path is taken off as the pattern, the rest is resolved to a local directory, and the
 * matches are returned sorted without regard to case.
 */
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"
#include "platform/share/share_path.h"
#include "platform/share/unc_path.h"

namespace qvnx::share {

namespace {

// "*" matches any run of bytes, "?" one byte, anything else itself without regard to ASCII case.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // `star` remembers the latest "*" and `resume` where its run ends.
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || base::ToLowerAscii(pattern[p]) == base::ToLowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest "*" takes one more byte and matching restarts behind it. For
      // "aab" against "*ab", the second "a" fails against "b", `resume` becomes 1, and "ab" then
      // matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

uint32_t FindShareFiles(std::string_view unc_pattern, std::vector<std::string>& names) {
  names.clear();
  UncPath path;
  uint32_t rc = ParseUncPath(unc_pattern, path, /*allow_pattern=*/true);
  if (rc != ERROR_SUCCESS) return rc;
  if (path.names.empty()) return ERROR_INVALID_NAME;
  std::string pattern = path.names.back();
  path.names.pop_back();
  ResolvedPath dir;
  rc = ResolveUncPath(path, dir);
  if (rc != ERROR_SUCCESS) return rc;
  // A missing directory is an error, whereas a directory without matches gives success and an
  // empty list.
  if (!dir.exists) return ERROR_PATH_NOT_FOUND;

  std::error_code ec;
  std::filesystem::directory_iterator it(dir.local, ec);
  if (ec) return ERROR_PATH_NOT_FOUND;
  for (const std::filesystem::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    struct stat st {};
    // lstat does not follow links, so a symbolic link is skipped even when it points to a regular
    // file.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (MatchesPattern(name, pattern)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return base::CompareNoCase(a, b) < 0; });
  return ERROR_SUCCESS;
}

}  // namespace qvnx::share
