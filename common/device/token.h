#pragma once
// GetNextToken: the field reader of access entries, used by the call list, the delivery engines, the
// protocol dialogs and the utility to walk ":"-separated texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace device {

// Reads the token that starts at `position` in `text`; `separators` is a set of single characters.
// - position below 0 or not below the text's length: position = -1, token = "".
// - a separator at the position: token = "", position + 1 (consecutive separators give empty tokens).
// - otherwise the token runs to the next separator or the end, and position moves just past that
//   separator (to the end of the text when there was none, so the next call gives -1 and "").
void GetNextToken(std::string_view text, std::string_view separators, int32_t& position, std::string& token);

}  // namespace device
