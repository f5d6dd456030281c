#pragma once
// PinList: a device's PINs joined by "~", by protocol: 1 TAP and DTMF, 2 SNPP, 3 WCTP, 4 SMPP, 5 SMTP.
// "(126)" anywhere in a list stands for "~" and is replaced before any other reading. A list that begins
// with "P" is scrambled; a list whose last character is "M" makes the page leave out the message's skip
// length. Plain functions on values; safe on any thread.

#include <array>
#include <string>
#include <string_view>

#include "common/device/pin_scramble_table.h"

namespace device {

// PIN fields by protocol (the field number PickPin takes).
enum PinField : int {
  kPinTapDtmf = 1,
  kPinSnpp = 2,
  kPinWctp = 3,
  kPinSmpp = 4,
  kPinSmtp = 5,
};
inline constexpr int kPinFieldCount = 5;

// Replaces every "(126)" by "~".
void ReplaceTildeCodes(std::string& text);

// The PIN of field `n` (1-5): the n-th "~"-separated field; when the list has fewer fields the last one
// present serves every higher n (so one PIN serves all protocols); a "~" at the very end gives an empty
// PIN from that field on. "(126)" is read as "~" first. n below 2 gives the first field.
std::string PickPin(std::string_view pin_list, int n);

// The PIN field for an access entry, as the call workers choose it: entries of at least 6 characters
// beginning "SNPP:", "WCTP:", "SMPP:", "SMTP:" give 2, 3, 4, 5; every other entry (TAP, DTMF, bare)
// goes over a modem and gives 1.
int PinFieldForEntry(std::string_view entry);

// Whether the list's last character is "M" (the page then leaves out the message's skip length).
bool PinListSkipsPrefix(std::string_view pin_list);

// The five PIN edits of the device page from a list: each of the first four gets the text before the
// next "~" (the whole rest when there is none, and the later ones then stay empty); the fifth keeps
// everything after the fourth "~", further "~" included.
std::array<std::string, kPinFieldCount> SplitPinEdits(std::string_view pin_list);

// The list the device page writes: the first PIN alone, or, with `each_protocol`, all five joined by
// "~", empty ones included.
std::string JoinPinEdits(const std::array<std::string, kPinFieldCount>& pins, bool each_protocol);

// Whether a list is scrambled: not empty and beginning with "P" (so a plain PIN that begins with "P"
// is taken for a scrambled one).
bool IsScrambledPinList(std::string_view pin_list);

// Scrambles in place: the result is "P" followed by the text in which every digit d at 0-based position
// i (every character counts) becomes table[i mod 10][d]; other characters stay. "" becomes "P"; a text
// that already begins with "P" is scrambled once more, its "P" an ordinary character.
void ScramblePins(std::string& text, const PinScrambleTable& table);

// Unscrambles in place: "(126)" becomes "~"; then an empty text or one not beginning with "P" stays;
// otherwise the "P" is dropped and every digit c at position i becomes the first column j of row
// i mod 10 whose entry is c (a digit without such a column, and every other character, stays).
void UnscramblePin(std::string& text, const PinScrambleTable& table);

// The same with the process's table (CurrentPinScrambleTable, which reads the registry setting).
void ScramblePins(std::string& text);
void UnscramblePin(std::string& text);

}  // namespace device
