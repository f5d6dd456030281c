#pragma once
// The lines of a text a program or a file gave a test: split at "\n", a trailing "\r" removed from each,
// no empty last line for a final line break.

#include <filesystem>
#include <string>
#include <vector>

namespace qvnx::testing {

std::vector<std::string> TextLines(const std::string& text);

// The lines of `text` (as TextLines gives them) that contain `needle`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& needle);

// The first line of `text` that contains `marker`, as it stands (a "\r" before the "\n" kept); "" when
// none does.
std::string LineWith(const std::string& text, const std::string& marker);

// The whole text of a file; "" when it cannot be read, which the checks on the text then refuse.
std::string ReadText(const std::filesystem::path& path);

}  // namespace qvnx::testing
