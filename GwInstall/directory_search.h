#pragma once
// The searches of the setup library: the cn values of every object of a class below a path.

#include <string>
#include <vector>

#include "platform/base/hresult.h"

namespace gwinstall {

// Binds `path` for searching, runs `filter` over the subtree asking for objectClass and cn, and appends
// the first cn value of each row (rows without one are skipped). Rows are read until the search has no
// more or a row cannot be fetched. The result of the bind or of the search start.
[[nodiscard]] HRESULT SearchNames(const std::string& path, const std::string& filter, std::vector<std::string>& names);

}  // namespace gwinstall
