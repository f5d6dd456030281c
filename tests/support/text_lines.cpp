#include "tests/support/text_lines.h"

#include "platform/base/strings.h"

namespace qvnx::testing {

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines = base::Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& l : lines) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  return lines;
}

}  // namespace qvnx::testing
