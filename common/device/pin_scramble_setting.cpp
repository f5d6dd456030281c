// The registry side of the PIN scrambling table (kept apart so that the codecs link without the
// registry layer, e.g. in the fuzz targets).

#include "common/device/pin_list.h"
#include "common/device/pin_scramble_table.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace device {

PinTableSource LoadPinScrambleTable(PinScrambleTable& out) {
  out = CompiledPinScrambleTable();
  qvnx::registry::RegKey key;
  uint32_t rc = key.Open(qvnx::registry::Hive::kLocalMachine, kPinScrambleKey);
  std::string text;
  if (rc == ERROR_SUCCESS) rc = key.QueryString(kPinScrambleValue, text);
  // A value of another type is a setting we cannot honour. A store that cannot be read says nothing
  // about the setting (whoever reads the store reports that failure): the compiled table, silently.
  if (rc == ERROR_INVALID_DATA) return PinTableSource::kBadSetting;
  if (rc != ERROR_SUCCESS) return PinTableSource::kCompiled;
  return ParsePinScrambleTable(text, out) ? PinTableSource::kSetting : PinTableSource::kBadSetting;
}

namespace {

struct LoadedTable {
  PinScrambleTable table;
  PinTableSource source;
};

const LoadedTable& ProcessTable() {
  static const LoadedTable loaded = [] {
    LoadedTable l;
    l.source = LoadPinScrambleTable(l.table);
    return l;
  }();
  return loaded;
}

}  // namespace

const PinScrambleTable& CurrentPinScrambleTable() { return ProcessTable().table; }

PinTableSource CurrentPinScrambleTableSource() { return ProcessTable().source; }

void ScramblePins(std::string& text) { ScramblePins(text, CurrentPinScrambleTable()); }

void UnscramblePin(std::string& text) { UnscramblePin(text, CurrentPinScrambleTable()); }

}  // namespace device
