/*
 * Turns a help topic into a message by splitting it at the first "::" into file and page. A file
 * counts as installed only when its path is absolute and exists.
 */
#include "QVNXConsole/core/help_text.h"

#include <filesystem>

namespace qvnx::console {

std::string HelpBoxText(const std::string& topic) {
  if (topic.empty()) return "No help is available for this item.";
  const size_t separator = topic.find("::");
  const std::string file = topic.substr(0, separator);
  std::string page = separator == std::string::npos ? "" : topic.substr(separator + 2);
  // "users.htm" becomes "users"; a page that is just ".htm" is left as it is.
  if (page.size() > 4 && page.compare(page.size() - 4, 4, ".htm") == 0) page.resize(page.size() - 4);
  const std::string name = std::filesystem::path(file).filename().string();
  std::error_code error;
  std::string text = std::filesystem::path(file).is_absolute() && std::filesystem::exists(file, error)
                         ? "The help file " + file + " is installed, but this console cannot show help files."
                         : "No help file is installed: " + name + " is not on this computer.";
  if (!page.empty()) text += "\n\nTopic: " + page;
  return text;
}

}  // namespace qvnx::console
