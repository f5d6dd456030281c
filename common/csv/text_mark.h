#pragma once
// The apostrophe rule of the device list (device_list_csv.h): a value that a spreadsheet would
// evaluate or convert when it opens and re-saves the list is written with an apostrophe in front,
// which the readers take off again; every other value is written as it is, so that scripts reading the
// list get the directory's text.
//
// What a spreadsheet evaluates or converts (in the common locales):
// - a formula: "=", "+", "-" or "@" first, also after leading blanks or TABs; a TAB or CR first;
// - a number it would not write back as it stands: a leading zero ("0123"), more than 15 digits,
//   decimal or grouped forms ("1.50", "1,5", ".5"), exponent forms ("3e4"), or any number with blanks
//   around it; a plain integer ("1234567") is written back alike and stays unmarked;
// - a date or time: "1/2", "12-31", "2024-01-31", "1.2.2024", "12:30", "Jan 5", "5-Jan-2024";
// - a boolean: "true" or "false" in any case.
// Masks ("3ff00", "ffffff") and PIN lists ("11~22~33") are none of these and stay unmarked.
//
// The rule is one-to-one: a value that itself begins with an apostrophe gets one more when the text
// after its apostrophe would be taken off by TextUnmark. TextUnmark also takes the apostrophe off the
// values that lists written before the rule was narrowed marked: a digit or "." first in anything but
// a plain integer.
//
// Plain functions on values; safe on any thread.

#include <string>
#include <string_view>

namespace csv {

// Whether a spreadsheet would evaluate or convert `value` (the list above); false for a value that
// begins with an apostrophe.
bool SpreadsheetWouldChange(std::string_view value);

// TextMark(v) is "'" + v when v must be marked (TextMarkNeeded), else v; TextUnmark(TextMark(v)) == v
// for every v.
bool TextMarkNeeded(std::string_view value);
std::string TextMark(std::string_view value);
std::string TextUnmark(std::string_view text);

}  // namespace csv
