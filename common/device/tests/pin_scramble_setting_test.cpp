/*
 * Checks where the PIN scramble table comes from: a registry value under the local machine hive if
 * it holds a valid table, else the compiled one. LoadPinScrambleTable reports which source it
 * used, and CurrentPinScrambleTable supplies the process-wide table that the short forms of
 * ScramblePins and UnscramblePin use.
 */
#include <gtest/gtest.h>

#include "common/device/pin_list.h"
#include "common/device/pin_scramble_table.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace device {
namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// For REG_DWORD the text is ignored and a number is stored, which gives the loader a value of the
// wrong type.
void SetTableSetting(const std::string& text, uint32_t type = qvnx::registry::REG_SZ) {
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, kPinScrambleKey), 0u);
  if (type == qvnx::registry::REG_DWORD) ASSERT_EQ(key.SetDword(kPinScrambleValue, 7), 0u);
  else ASSERT_EQ(key.SetString(kPinScrambleValue, text), 0u);
}

TEST(PinScrambleSetting, CompiledTableUnlessAValidSettingIsPresent) {
  std::string reversed;
  for (int r = 0; r < 10; ++r) reversed += std::string(r ? "," : "") + "9876543210";
  struct Case {
    const char* label;
    bool set;
    std::string text;
    uint32_t type;
    PinTableSource want_source;
    bool want_compiled;
  } cases[] = {
      {"no setting", false, "", qvnx::registry::REG_SZ, PinTableSource::kCompiled, true},
      {"valid setting", true, reversed, qvnx::registry::REG_SZ, PinTableSource::kSetting, false},
      {"not a table", true, "12345", qvnx::registry::REG_SZ, PinTableSource::kBadSetting, true},
      {"wrong type", true, "", qvnx::registry::REG_DWORD, PinTableSource::kBadSetting, true},
  };
  for (const Case& c : cases) {
    qvnx::testing::TempRoot root;
    if (c.set) SetTableSetting(c.text, c.type);
    // The table starts zeroed, so a match with the compiled one proves that the loader fills it
    // even after a bad setting.
    PinScrambleTable table{};
    EXPECT_EQ(LoadPinScrambleTable(table), c.want_source) << c.label;
    EXPECT_EQ(table == CompiledPinScrambleTable(), c.want_compiled) << c.label;
    if (c.want_source == PinTableSource::kSetting) {
      // Each reversed row maps digit d to 9-d, so 0123 becomes 9876 behind the "P".
      std::string pins = "0123";
      ScramblePins(pins, table);
      EXPECT_EQ(pins, "P9876") << c.label;
    }
  }
}

TEST(PinScrambleSetting, ProcessTableIsLoadedOnceAndUsedByTheShortForms) {
  qvnx::testing::TempRoot root;
  const PinScrambleTable& current = CurrentPinScrambleTable();
  // Equal addresses show that a second call returns the same table object.
  EXPECT_EQ(&current, &CurrentPinScrambleTable());
  std::string pins = "12~34";
  ScramblePins(pins);
  std::string with_current = "12~34";
  ScramblePins(with_current, current);
  EXPECT_EQ(pins, with_current);
  UnscramblePin(pins);
  EXPECT_EQ(pins, "12~34");
}

}  // namespace
}  // namespace device
