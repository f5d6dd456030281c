#include "common/csv/text_mark.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/base/strings.h"

namespace csv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole number a spreadsheet writes back as it stands: digits, no leading zero, at most 15 of them
// (its precision).
bool KeptInteger(std::string_view s) { return AllDigits(s) && (s.size() == 1 || s[0] != '0') && s.size() <= 15; }

// Digits with "." or "," among them (decimal marks and digit groups of the locales), then an optional
// exponent: "1.5", "1,5", ".5", "1,234", "3e4", "1.5E-3".
bool IsNumberForm(std::string_view s) {
  const size_t exponent = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, exponent);
  if (mantissa.empty() || mantissa.find_first_not_of("0123456789.,") != std::string_view::npos ||
      mantissa.find_first_of("0123456789") == std::string_view::npos) {
    return false;
  }
  if (exponent == std::string_view::npos) return true;
  std::string_view power = s.substr(exponent + 1);
  if (!power.empty() && (power[0] == '+' || power[0] == '-')) power.remove_prefix(1);
  return AllDigits(power);
}

// The groups of `s` split at `separator`; empty when a group is not 1 to 4 digits.
std::vector<std::string_view> DigitGroups(std::string_view s, char separator) {
  std::vector<std::string_view> groups;
  for (;;) {
    const size_t end = s.find(separator);
    const std::string_view group = s.substr(0, end);
    if (!AllDigits(group) || group.size() > 4) return {};
    groups.push_back(group);
    if (end == std::string_view::npos) return groups;
    s.remove_prefix(end + 1);
  }
}

int ValueOf(std::string_view digits) { return qvnx::base::AtoI32(digits); }
bool IsMonth(std::string_view g) { return ValueOf(g) >= 1 && ValueOf(g) <= 12; }
bool IsDay(std::string_view g) { return ValueOf(g) >= 1 && ValueOf(g) <= 31; }

// Day, month and year in digits, as the locales order them: "1/2", "12-31", "1/2024", "2024-01-31",
// "31.12.2024".
bool IsNumericDate(std::string_view s) {
  if (s.find_first_not_of("0123456789/-.") != std::string_view::npos) return false;
  for (char separator : {'/', '-', '.'}) {
    const std::vector<std::string_view> g = DigitGroups(s, separator);
    if (g.size() == 2) {
      return (IsMonth(g[0]) && (IsDay(g[1]) || g[1].size() == 2 || g[1].size() == 4)) ||
             (IsDay(g[0]) && IsMonth(g[1])) || (g[0].size() == 4 && IsMonth(g[1]));
    }
    if (g.size() == 3) {
      return (IsMonth(g[0]) && IsDay(g[1])) || (IsDay(g[0]) && IsMonth(g[1])) ||
             (g[0].size() == 4 && IsMonth(g[1]) && IsDay(g[2]));
    }
  }
  return false;
}

// Hours and minutes (and seconds), with or without AM or PM: "12:30", "9:05:10", "1:30 pm".
bool IsTime(std::string_view s) {
  for (std::string_view half : {"am", "pm"}) {
    if (s.size() > 2 && qvnx::base::EqualsNoCase(s.substr(s.size() - 2), half)) {
      s.remove_suffix(2);
      s = qvnx::base::Trim(s);
      break;
    }
  }
  if (s.find_first_not_of("0123456789:") != std::string_view::npos) return false;
  const std::vector<std::string_view> g = DigitGroups(s, ':');
  if (g.size() < 2 || g.size() > 3) return false;
  for (std::string_view group : g) {
    if (group.size() > 2) return false;
  }
  return true;
}

bool IsMonthName(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kMonths = {"january", "february", "march",     "april",
                                                                "may",     "june",     "july",      "august",
                                                                "september", "october", "november", "december"};
  const std::string lower = qvnx::base::ToLower(word);
  if (lower == "sept") return true;
  for (std::string_view month : kMonths) {
    if (lower == month || (lower.size() == 3 && month.starts_with(lower))) return true;
  }
  return false;
}

// A month's name with a day or year in digits: "Jan 5", "5-Jan", "January 5, 2024", "5-Jan-2024".
bool IsNamedDate(std::string_view s) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < s.size();) {
    const size_t end = std::min(s.find_first_of(" -/,.", at), s.size());
    if (end > at) words.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 2 || words.size() > 3) return false;
  int months = 0;
  for (std::string_view w : words) {
    if (IsMonthName(w)) {
      ++months;
    } else if (!AllDigits(w) || w.size() > 4) {
      return false;
    }
  }
  return months == 1;
}

bool IsBoolean(std::string_view s) {
  return qvnx::base::EqualsNoCase(s, "true") || qvnx::base::EqualsNoCase(s, "false");
}

bool IsFormulaLead(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// The rule of lists written before it was narrowed: a digit or "." first in anything but a plain
// integer (formula leads are marked by both).
bool MarkedByEarlierLists(std::string_view value) {
  return !value.empty() && (IsDigit(value[0]) || value[0] == '.') && !KeptInteger(value);
}

// Whether TextUnmark takes the apostrophe off "'" + `value`: the apostrophes of the value's own are
// looked through (a loop: a value may hold any number of them).
bool Unmarks(std::string_view value) {
  value.remove_prefix(std::min(value.find_first_not_of('\''), value.size()));
  return SpreadsheetWouldChange(value) || MarkedByEarlierLists(value);
}

}  // namespace

bool SpreadsheetWouldChange(std::string_view value) {
  if (value.empty() || value[0] == '\'') return false;
  if (value[0] == '\t' || value[0] == '\r') return true;
  const size_t lead = value.find_first_not_of(" \t");
  if (lead == std::string_view::npos) return false;
  if (IsFormulaLead(value[lead])) return true;
  const size_t last = value.find_last_not_of(" \t");
  const std::string_view text = value.substr(lead, last + 1 - lead);
  // Every number, date and time has a digit; most names have none.
  if (text.find_first_of("0123456789") == std::string_view::npos) return IsBoolean(text);
  if (IsNumberForm(text)) return text.size() != value.size() || !KeptInteger(text);
  return IsNumericDate(text) || IsTime(text) || IsNamedDate(text) || IsBoolean(text);
}

bool TextMarkNeeded(std::string_view value) {
  return value.starts_with('\'') ? Unmarks(value.substr(1)) : SpreadsheetWouldChange(value);
}

std::string TextMark(std::string_view value) {
  return TextMarkNeeded(value) ? "'" + std::string(value) : std::string(value);
}

std::string TextUnmark(std::string_view text) {
  if (text.starts_with('\'') && Unmarks(text.substr(1))) text.remove_prefix(1);
  return std::string(text);
}

}  // namespace csv
