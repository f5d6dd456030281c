/*
 * Splits and searches text for test checks; LinesWith filters what TextLines yields, while
 * LineWith scans the raw text and stops at its first match.
 */
#include "tests/support/text_lines.h"

#include <sstream>

#include "platform/base/files.h"
#include "platform/base/strings.h"

namespace qvnx::testing {

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines = base::Split(text, '\n');
  // Drops one empty piece at most: "a", "", "" becomes "a", "".
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& l : lines) {
    // Runs after the pop, so a last piece of just "\r" stays as an empty line.
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  return lines;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> out;
  for (std::string& line : TextLines(text)) {
    // Moving is fine here: the loop owns the temporary vector.
    if (line.find(needle) != std::string::npos) out.push_back(std::move(line));
  }
  return out;
}

std::string LineWith(const std::string& text, const std::string& marker) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(marker) != std::string::npos) return line;
  }
  return std::string();
}

std::string ReadText(const std::filesystem::path& path) {
  std::string text;
  (void)base::ReadWholeFile(path, text);  // unreadable reads as "": see the header
  return text;
}

}  // namespace qvnx::testing
