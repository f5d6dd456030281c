#pragma once
// Text helpers shared by the result log, the work files and the group log: joining a folder and a file
// name, the plain-file-name check, local time stamps and the cleaning of values that go into one-line
// records. Plain functions on values; safe on any thread.

#include <ctime>
#include <string>
#include <string_view>

namespace logtext {

// `dir` + "/" + `name`; no "/" is added when `dir` is empty or already ends in "/".
std::string JoinDirectory(std::string_view dir, std::string_view name);

// True when `name` can serve as a plain file name: no "\", "/", ":" or NUL in it, and not made of dots
// only (so the empty name, "." and ".." are refused).
bool IsPlainFileName(std::string_view name);

// `t` as local time in the strftime format `format` (C locale formats only).
std::string LocalTimeText(time_t t, const char* format);

// "%m/%d/%Y,%X," of the result and group lines (%X written as "%H:%M:%S", what it gives in the C locale).
std::string LineStamp(time_t t);

// "%Y-%m-%d %H:%M:%S" of the work files.
std::string WorkFileStamp(time_t t);

// A value for a quoted field of a result or group line: CR and LF are dropped (a line stays one line)
// and a double quote becomes an apostrophe (the quoting stays intact; the format has no escape).
std::string CleanLineValue(std::string_view value);

// A work-file value: CR and LF are dropped, so every value stays on its key's line.
std::string CleanWorkValue(std::string_view value);

// The page text of a work file: every byte below 0x20 or above 0x7F becomes a blank.
std::string CleanPageText(std::string_view text);

}  // namespace logtext
