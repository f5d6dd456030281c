#pragma once
// PinScrambleTable: the 10 by 10 digit substitution table of the PIN scrambling. Row = position of a
// character in the PIN text modulo 10, column = the digit replaced, entry = the digit that replaces it.
// Every program that scrambles or unscrambles PINs must use the same table, so the table is a machine
// setting whose default is the table compiled in here:
//
//   HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\Devices, value "PinScrambleTable" (REG_SZ):
//   ten rows of ten digits, rows separated by ",", e.g. "9830261547,8052713694,...".
//   Each row must be a permutation of 0-9 (or unscrambling could not restore every digit); a missing
//   value, or one that is not such a table, means the compiled table.
//
// Changing the setting makes PIN lists scrambled before the change unreadable: set it once, before any
// device is saved with "Encrypt PINs", and the same on every machine that runs one of the programs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace device {

using PinScrambleTable = std::array<std::array<int32_t, 10>, 10>;

inline constexpr char kPinScrambleKey[] = "SOFTWARE\\Quorvane\\Devices";
inline constexpr char kPinScrambleValue[] = "PinScrambleTable";

// The table compiled into every program (the setting's default).
const PinScrambleTable& CompiledPinScrambleTable();

// True when every row is a permutation of the digits 0-9.
bool IsValidPinScrambleTable(const PinScrambleTable& table);

// The setting's text form, and its reading: false (and `out` unchanged) unless the text is exactly ten
// ","-separated rows of ten digits (blanks around a row allowed) that form a valid table.
std::string FormatPinScrambleTable(const PinScrambleTable& table);
bool ParsePinScrambleTable(std::string_view text, PinScrambleTable& out);

enum class PinTableSource {
  kCompiled,    // no setting: the compiled table
  kSetting,     // the setting's table
  kBadSetting,  // a setting that is not a valid table: the compiled table (callers may report it)
};

// Reads the setting from the registry into `out` (the compiled table unless the setting is valid).
PinTableSource LoadPinScrambleTable(PinScrambleTable& out);

// The table of this process: loaded from the setting on first use, then kept for the process's life.
// Thread-safe.
const PinScrambleTable& CurrentPinScrambleTable();
// Where that table came from (loads it on first use, as above); kBadSetting tells a program to say
// that the setting is not used.
PinTableSource CurrentPinScrambleTableSource();

}  // namespace device
