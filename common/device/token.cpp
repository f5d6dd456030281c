#include "common/device/token.h"

namespace device {

void GetNextToken(std::string_view text, std::string_view separators, int32_t& position, std::string& token) {
  if (position < 0 || static_cast<size_t>(position) >= text.size()) {
    position = -1;
    token.clear();
    return;
  }
  size_t start = static_cast<size_t>(position);
  size_t end = text.find_first_of(separators, start);
  if (end == std::string_view::npos) {
    token.assign(text.substr(start));
    // At the end (a caller's substr(position) stays valid); the next call gives -1.
    position = text.size() < INT32_MAX ? static_cast<int32_t>(text.size()) : INT32_MAX;
    return;
  }
  token.assign(text.substr(start, end - start));
  position = static_cast<int32_t>(end + 1);
}

}  // namespace device
