// PIN lists, the scrambling table setting and reminder settings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/device/pin_list.h"
#include "common/device/pin_scramble_table.h"
#include "common/device/reminder_settings.h"
#include "fuzz/fuzz_check.h"

using namespace device;

// Runs one input through the PIN list, scramble table and reminder settings code in turn, checking
// mainly that what was split, scrambled or parsed can be turned back without loss.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const PinScrambleTable& table = CompiledPinScrambleTable();

  // Positions -1 and 6 lie outside the five PINs, so picks past both ends are tried too.
  for (int n = -1; n <= 6; ++n) FUZZ_CHECK(PickPin(text, n).size() <= text.size());
  PinListSkipsPrefix(text);
  PinFieldForEntry(text);
  // With all five PINs present the page's edits give the list back.
  if (std::count(text.begin(), text.end(), '~') >= kPinFieldCount - 1)
    FUZZ_CHECK(JoinPinEdits(SplitPinEdits(text), true) == text);

  // Scrambling is undone by unscrambling (the "(126)" code aside).
  if (text.find('(') == std::string::npos) {
    std::string s = text;
    ScramblePins(s, table);
    UnscramblePin(s, table);
    FUZZ_CHECK(s == text);
  }
  // Unlike above, the text may hold "(" here, so the result is not compared; the call only has to
  // return.
  std::string u = text;
  UnscramblePin(u, table);

  // Starts as the compiled table, so the else branch can tell that a refused text changed nothing.
  PinScrambleTable parsed = table;
  if (ParsePinScrambleTable(text, parsed)) {
    FUZZ_CHECK(IsValidPinScrambleTable(parsed));
    PinScrambleTable again{};
    FUZZ_CHECK(ParsePinScrambleTable(FormatPinScrambleTable(parsed), again) && again == parsed);
  } else {
    FUZZ_CHECK(parsed == table);
  }

  ReminderSettings rs;
  if (ParseReminderSettings(text, rs)) {
    ReminderSettings again;
    FUZZ_CHECK(ParseReminderSettings(BuildReminderSettings(rs), again) && again == rs);
  }
  return 0;
}
