#pragma once
// The lines of a text a program or a file gave a test: split at "\n", a trailing "\r" removed from each,
// no empty last line for a final line break.

#include <string>
#include <vector>

namespace qvnx::testing {

std::vector<std::string> TextLines(const std::string& text);

}  // namespace qvnx::testing
