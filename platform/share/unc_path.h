#pragma once
// Network paths of the form \\server\share\name[\name...] and the checks that keep names from the
// directory, the registry or a file from steering a path anywhere else.
//
// A server name must be a host name (RFC 1123: labels of letters, digits and "-", separated by "."; no
// label starts or ends with "-"; at most 63 bytes a label and 253 in all). A share name and every name
// below it must be a plain name: not empty, not "." or "..", and free of "/", "\", control bytes and the
// characters Windows refuses in file names (: * ? " < > |).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::share {

struct UncPath {
  std::string server;
  std::string share;
  std::vector<std::string> names;  // the components below the share, in order; may be empty
};

bool IsValidServerName(std::string_view name);
bool IsPlainName(std::string_view name);
// A plain name that may also hold the wildcards "*" and "?" (the last component of a search pattern).
bool IsPlainPattern(std::string_view pattern);

// Splits `text` into its parts. Results (Win32 codes):
// - ERROR_SUCCESS;
// - ERROR_PATH_NOT_FOUND for an empty text (a path that was never set);
// - ERROR_INVALID_NAME when the text does not begin with two backslashes, holds "/", or has an empty
//   or non-plain component below the share;
// - ERROR_BAD_NETPATH when the server name is missing or not a host name;
// - ERROR_BAD_NET_NAME when the share name is missing or not a plain name.
// With `allow_pattern`, the last component may hold "*" and "?".
[[nodiscard]] uint32_t ParseUncPath(std::string_view text, UncPath& out, bool allow_pattern = false);

// "\\" + server + "\" + share, then "\" + each name.
std::string FormatUncPath(const UncPath& path);

}  // namespace qvnx::share
