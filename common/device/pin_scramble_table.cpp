/*
 * Holds the compiled digit table and converts tables to and from the text of the setting.
 * ParsePinScrambleTable passes its result through IsValidPinScrambleTable and writes the output
 * only at the end, which is why LoadPinScrambleTable can fill in the compiled table first and
 * still have it after a bad setting.
 */
#include "common/device/pin_scramble_table.h"

#include "platform/base/strings.h"

namespace device {

const PinScrambleTable& CompiledPinScrambleTable() {
  // Every row is a derangement, so every digit of a scrambled PIN differs from the plain one.
  static constexpr PinScrambleTable kTable = {{
      {9, 8, 3, 0, 2, 6, 1, 5, 4, 7},
      {8, 0, 5, 2, 7, 1, 3, 6, 9, 4},
      {7, 9, 6, 8, 1, 3, 2, 5, 4, 0},
      {2, 9, 7, 6, 1, 4, 5, 8, 0, 3},
      {2, 5, 3, 8, 9, 4, 0, 1, 7, 6},
      {4, 9, 8, 0, 6, 2, 3, 1, 5, 7},
      {4, 9, 7, 8, 2, 6, 1, 3, 5, 0},
      {3, 8, 1, 4, 0, 2, 7, 6, 9, 5},
      {3, 9, 8, 6, 1, 4, 2, 0, 5, 7},
      {2, 7, 4, 1, 8, 3, 0, 6, 9, 5},
  }};
  return kTable;
}

bool IsValidPinScrambleTable(const PinScrambleTable& table) {
  for (const auto& row : table) {
    bool seen[10] = {};
    for (int32_t v : row) {
      // The range test must come first, as v indexes seen. Ten values in 0-9 without a repeat are
      // a permutation, so no check for a missing digit is needed.
      if (v < 0 || v > 9 || seen[v]) return false;
      seen[v] = true;
    }
  }
  return true;
}

std::string FormatPinScrambleTable(const PinScrambleTable& table) {
  std::string out;
  for (size_t r = 0; r < table.size(); ++r) {
    if (r) out += ',';
    // Gives one character an entry only for values 0-9, so the table should be a valid one.
    for (int32_t v : table[r]) out += static_cast<char>('0' + v);
  }
  return out;
}

bool ParsePinScrambleTable(std::string_view text, PinScrambleTable& out) {
  std::vector<std::string> rows = qvnx::base::Split(text, ',');
  if (rows.size() != 10) return false;
  PinScrambleTable table{};
  for (size_t r = 0; r < 10; ++r) {
    std::string_view row = qvnx::base::Trim(rows[r]);
    // Trim removes blanks only around the row; one inside it fails here or at the digit test.
    if (row.size() != 10) return false;
    for (size_t c = 0; c < 10; ++c) {
      if (row[c] < '0' || row[c] > '9') return false;
      table[r][c] = row[c] - '0';
    }
  }
  if (!IsValidPinScrambleTable(table)) return false;
  out = table;
  return true;
}

}  // namespace device
